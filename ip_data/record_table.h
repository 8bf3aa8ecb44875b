#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AnswerColumns;

// The columns kept for each record met so far, found by a 64-bit key in an open-addressed
// table at most half full: one probe or two for a lookup, where a node-based map would chase
// a pointer to a node first.
class RecordTable {
public:
    const AnswerColumns* find(uint64_t key) const {
        const uint64_t stored = key + 1; // 0 marks a free slot
        for (size_t at = slotOf(key);; at = (at + 1) & (slots_.size() - 1)) {
            if (slots_[at].key == stored)
                return slots_[at].columns;
            if (slots_[at].key == 0)
                return nullptr;
        }
    }
    // Key must not be there yet, nor be the largest key.
    void insert(uint64_t key, const AnswerColumns* columns);

private:
    struct Slot {
        uint64_t key = 0;
        const AnswerColumns* columns = nullptr;
    };
    static constexpr int kFirstBits = 10;
    size_t slotOf(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }
    std::vector<Slot> slots_ = std::vector<Slot>(size_t(1) << kFirstBits);
    int shift_ = 64 - kFirstBits;
    size_t used_ = 0;
};
