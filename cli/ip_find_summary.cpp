/*
 * Turns location-database answers into output rows and counts. writeFoundNetworks writes a header,
 * then one row per network that NetworkFinder reports for the words. summariseBlocks walks address
 * blocks one network at a time, and summariseText looks up each address found in text; both add
 * into AddressSummary. A damaged database ends each of them with false and its text in *damage.
 */
#include "cli/ip_find_summary.h"

#include "ip_data/network_finder.h"
#include "ip_data/address_finder.h"

#include <algorithm>

bool writeFoundNetworks(const LocationSet& databases, const QStringList& words, RowFormat format,
                        const std::function<bool(std::string_view)>& write, uint64_t* count,
                        QString* damage) {
    NetworkFinder finder(databases);
    const bool withAsn = databases.hasAsn();
    *count = 0;
    // If the header is refused, no search runs and true is returned with *count at 0.
    if (!write(rowHeader(format, withAsn)))
        return true;
    return finder.find(
        words,
        [&](const NetworkFinder::Found& found) {
            AnswerColumns columns = *found.columns;
            columns.network = networkText(found.first, found.prefixLength);
            ++*count;
            return write(rowPrefix(format, columns) + ipText(found.first) +
                         rowSuffix(format, columns, withAsn));
        },
        damage);
}

bool summariseBlocks(DatabaseAnswers& answers, const std::vector<IpBlock>& blocks,
                     AddressSummary& summary, const std::function<bool()>& keepGoing,
                     QString* damage) {
    uint64_t sinceAsked = 0;
    for (const IpBlock& block : blocks) {
        for (IpNumber at = block.first;;) {
            const IpAddress address{block.v6, at};
            const DatabaseAnswers::Answer answer = answers.lookup(address);
            if (answer.damaged) {
                *damage = answer.damage;
                return false;
            }
            const int bits = block.v6 ? 128 : 32;
            const int hostBits = bits - answer.sameAnswerLength;
            const IpNumber mask = hostBits >= 128 ? ~IpNumber(0) : (IpNumber(1) << hostBits) - 1;
            const IpNumber last = std::min(at | mask, block.last);
            // A count of all of IPv6 does not fit; such a block is refused before (--all aside).
            summary.add(*answer.columns, uint64_t(last - at + 1));
            // keepGoing is asked once every 4096 lookups, not once per block; a no ends the walk
            // early with true.
            if (++sinceAsked % 4096 == 0 && !keepGoing())
                return true;
            if (last == block.last)
                break;
            at = last + 1;
        }
    }
    return true;
}

bool summariseText(DatabaseAnswers& answers, std::string_view text, AddressSummary& summary,
                   QString* damage) {
    bool damaged = false;
    findAddresses(text, [&](const FoundAddress& found) {
        // findAddresses cannot be stopped, so after the first damaged lookup every later address
        // is skipped and only the first damage text is kept.
        if (damaged)
            return;
        const DatabaseAnswers::Answer answer = answers.lookup(found.address);
        if (answer.damaged) {
            damaged = true;
            *damage = answer.damage;
            return;
        }
        summary.add(*answer.columns, 1);
    });
    return !damaged;
}
