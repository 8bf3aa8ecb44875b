#pragma once

// The allocator's side of the picture batches.
//
// A batch decodes one large picture after another on each worker thread. By default glibc's
// allocator returns freed blocks of a few megabytes to the system at once and maps them
// afresh for the next picture, so every picture pays again for touching its memory (page
// faults, which also hold the workers up against each other). So freed memory is kept for the
// next picture instead (blocks up to 32 MB come from the heaps, and up to 64 MB of free heap is
// kept); when a batch ends, what it kept is handed back.
class BatchMemory {
public:
    // Sets the allocator up as above for the whole process: main() and the command line's entry
    // call it once at start-up, before any thread is made.
    static void tuneAllocator();

    // Hands back, when the object ends (the batch is over), the free memory the batch kept.
    BatchMemory() = default;
    ~BatchMemory();
    BatchMemory(const BatchMemory&) = delete;
    BatchMemory& operator=(const BatchMemory&) = delete;
};
