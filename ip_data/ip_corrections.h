#pragma once

#include "ip_data/ip_address.h"

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The user's own corrections of the offline database: lines of a network (CIDR or a single
// address, IPv4 or IPv6), a tab (or spaces) and the location to answer for every address of
// that network. Blank lines and lines starting with "#" are skipped. Where corrections
// overlap, the longest prefix wins; a correction wins over the database whatever network the
// database holds there. IPv4 lives under ::ffff:0:0/96, as in the database.
class IpCorrections {
public:
    struct Entry {
        bool v6 = false;
        // The network, host bits cleared, and its prefix in its own kind's bits.
        IpNumber first = 0;
        int prefixLength = 0;
        std::string network; // as written back, "1.2.3.0/24"
        std::string location;
        int line = 0;
    };
    // A line that was skipped (line 0: the whole file).
    struct Problem {
        int line = 0;
        QString reason;
    };

    // The lines of text, each UTF-8 or else GBK (a byte order mark and CR before LF are fine);
    // a line that is neither is named and skipped.
    static IpCorrections parse(std::string_view text);
    // The file at path. A file that does not exist gives no corrections and says nothing; one
    // that cannot be read, is not text or is larger than kMaxFileBytes gives none and a
    // problem at line 0.
    static IpCorrections load(const QString& path);
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    bool empty() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<Problem>& problems() const { return problems_; }
    const QString& path() const { return path_; }

    struct Match {
        // The correction that answers, or null where none covers the address.
        const Entry* entry = nullptr;
        // Host bits (at most maxHostBits) of the largest aligned block around the address that
        // no other correction cuts into: every address of it gets the same answer here.
        int hostBits = 0;
    };
    // address in its own kind's bits (an IPv4 address in the low 32).
    Match find(const IpAddress& address) const;

private:
    void index();

    std::vector<Entry> entries_;
    std::vector<Problem> problems_;
    QString path_;
    // The address space (IPv4 mapped into IPv6) cut into runs of one answer: each starts at
    // its number and ends where the next starts; entry -1 where no correction covers it.
    struct Run {
        IpNumber start;
        int entry;
    };
    std::vector<Run> runs_{{0, -1}};
    // IPv4's part of runs_ again in 32 bits (the first start clamped to 0): a search that
    // stays in the first-level cache, where an IPv4 lookup spends its time.
    std::vector<uint32_t> v4Starts_{0};
    std::vector<int> v4Entries_{-1};
};
