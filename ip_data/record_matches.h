#pragma once

#include "ip_data/large_pages.h"
#include "ip_data/record_table.h"

#include <cstdint>

struct AnswerColumns;

// What a search has learnt of each record met so far: whether its answer matched, and the
// columns of those that did. Where the reader tells the range of its record ids, two bits per
// id in an array say which were met and whether they matched (a few megabytes, touched where
// records lie); only the matches, few, go into a table. Without a range, or for an id outside
// it, everything goes into the table.
class RecordMatches {
public:
    // Ids in [first, end) are kept in the array (no array when end is not above first).
    RecordMatches(uint64_t first, uint64_t end);
    // Whether the record was met; if so, *columns is its match, or null for none.
    bool find(uint64_t id, const AnswerColumns** columns) const {
        if (id - first_ < count_) {
            const uint64_t at = id - first_;
            const unsigned mark = (marks_.data()[size_t(at >> 2)] >> ((at & 3) * 2)) & 3;
            if (mark == kMatch)
                *columns = matches_.find(id);
            else if (mark == kNoMatch)
                *columns = nullptr;
            return mark != kNotMet;
        }
        const AnswerColumns* kept = matches_.find(id);
        if (!kept)
            return false;
        *columns = kept == &noMatch_ ? nullptr : kept;
        return true;
    }
    // A record not met before; columns null for no match.
    void insert(uint64_t id, const AnswerColumns* columns);

private:
    enum : unsigned { kNotMet = 0, kNoMatch = 1, kMatch = 2 };
    uint64_t first_ = 0;
    uint64_t count_ = 0;
    LargePages marks_;
    RecordTable matches_;
    // What the table holds for a record without a match outside the array.
    static const AnswerColumns noMatch_;
};
