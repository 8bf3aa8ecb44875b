#pragma once

#include "ip_data/large_pages.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The bytes of a location database file, for every reader of one. Two ways to hold them:
// a private copy read whole at opening (a long job: every lookup then costs no system call),
// or the open file read piece by piece as lookups walk it (a short job: a few addresses read a
// few kilobytes of a file of tens of megabytes). Neither maps the file, so a file cut short or
// rewritten while the program runs cannot end it with SIGBUS: a piece beyond the file's end is
// a failed read, which the reader reports as damage for that lookup.
class ByteSource {
public:
    enum class Access { Copy, Pieces };

    // Opens path. Nothing, with the reason in *problem, when it cannot be opened or read (a
    // copy that keeps changing while it is read is refused).
    static std::shared_ptr<const ByteSource> open(const QString& path, Access access,
                                                  QString* problem);
    // Over bytes held elsewhere, which must outlive the source (tests, fuzzing).
    static std::shared_ptr<const ByteSource> fromMemory(const unsigned char* data, uint64_t size);

    ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // The size the file had when it was opened.
    uint64_t size() const { return size_; }
    // length bytes at offset: a pointer into the copy, or into scratch (room for length bytes)
    // after a read of the file. Null when they lie beyond the end, or the file no longer holds
    // them.
    const unsigned char* bytes(uint64_t offset, size_t length, unsigned char* scratch) const {
        if (offset > size_ || length > size_ - offset)
            return nullptr;
        if (data_)
            return data_ + offset;
        return readPiece(offset, length, scratch) ? scratch : nullptr;
    }
    // The bytes from offset up to (not with) the first NUL, at most limit of them; false when
    // the file ends first or no NUL comes within limit.
    bool cString(uint64_t offset, size_t limit, std::string* out) const;
    // The whole copy, or null when the file is read in pieces.
    const unsigned char* data() const { return data_; }
    // How many bytes have been read from the file so far.
    uint64_t bytesRead() const { return bytesRead_; }

private:
    ByteSource() = default;
    bool readPiece(uint64_t offset, size_t length, unsigned char* out) const;

    const unsigned char* data_ = nullptr;
    uint64_t size_ = 0;
    int fd_ = -1;
    // The copy's own pages, unmapped with the source.
    LargePages pages_;
    mutable uint64_t bytesRead_ = 0;
};
