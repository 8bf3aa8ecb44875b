/*
 * Adds a key to the open-addressed table, doubling and rehashing it first when needed.
 */
#include "ip_data/record_table.h"

void RecordTable::insert(uint64_t key, const AnswerColumns* columns) {
    // Growing before it passes half full leaves a free slot for find to stop at; one less shift
    // gives slotOf one more bit for the doubled size.
    if ((used_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        --shift_;
        for (const Slot& slot : old)
            if (slot.key != 0) {
                // Slots hold key + 1, so the key itself is hashed.
                size_t at = slotOf(slot.key - 1);
                while (slots_[at].key != 0)
                    at = (at + 1) & (slots_.size() - 1);
                slots_[at] = slot;
            }
    }
    size_t at = slotOf(key);
    while (slots_[at].key != 0)
        at = (at + 1) & (slots_.size() - 1);
    slots_[at] = {key + 1, columns};
    ++used_;
}
