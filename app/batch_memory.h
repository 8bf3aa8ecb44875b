#pragma once

// The allocator's side of a batch run, for as long as the object lives.
//
// A batch decodes one large picture after another on each worker thread. By default glibc's
// allocator returns freed blocks of a few megabytes to the system at once and maps them
// afresh for the next picture, so every picture pays again for touching its memory (page
// faults, which also hold the workers up against each other). While a batch runs, freed memory
// is kept for the next picture instead (blocks up to 32 MB come from the heaps, and up to
// 64 MB of free heap is kept); when the batch ends, what it kept is handed back.
class BatchMemory {
public:
    BatchMemory();
    ~BatchMemory();
    BatchMemory(const BatchMemory&) = delete;
    BatchMemory& operator=(const BatchMemory&) = delete;
};
