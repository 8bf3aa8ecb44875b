#include "ip_data/record_matches.h"

#include "ip_data/answer_rows.h"

const AnswerColumns RecordMatches::noMatch_;

RecordMatches::RecordMatches(uint64_t first, uint64_t end) {
    // Larger than any IPDB file can hold (4 GB of records, 1 GB of marks): a damaged range
    // falls back to the table.
    constexpr uint64_t kMostIds = uint64_t(1) << 32;
    if (end > first && end - first <= kMostIds) {
        // Zeroed by the system, and in 2 MB pages: touched all over, in no order.
        marks_ = LargePages(size_t((end - first + 3) / 4));
        if (marks_.data()) {
            first_ = first;
            count_ = end - first;
        }
    }
}

void RecordMatches::insert(uint64_t id, const AnswerColumns* columns) {
    if (id - first_ < count_) {
        const uint64_t at = id - first_;
        marks_.data()[size_t(at >> 2)] |= uint8_t((columns ? kMatch : kNoMatch) << ((at & 3) * 2));
        if (columns)
            matches_.insert(id, columns);
        return;
    }
    matches_.insert(id, columns ? columns : &noMatch_);
}
