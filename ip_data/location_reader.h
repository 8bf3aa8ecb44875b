#pragma once

#include "ip_data/answer_rows.h"
#include "ip_data/ip_address.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What --db-info and the database list say of a file.
struct DatabaseInfo {
    QString format; // "纯真 qqwry.dat", "MaxMind DB" ...
    QString built;  // the build date as the file gives it ("2024年01月17日"), or empty
    uint64_t ipv4Networks = 0;
    uint64_t ipv6Networks = 0;
    uint64_t size = 0; // bytes
    bool hasAsn = false;
};

// A reader of one location database format. Lookups take two steps, so that a caller that
// keeps each record's columns (DatabaseAnswers) reads a record once: where the address's walk
// or search ends, then, for a place not seen before, its record. Every offset the file gives
// is checked; a damaged file (or one cut short while read in pieces) gives Damaged with the
// reason, never a read out of bounds.
class LocationReader {
public:
    enum class Status { Found, NotFound, Damaged };
    struct Place {
        Status status = Status::NotFound;
        // Every address sharing this many leading bits gets the same answer (for IPv4, bits
        // of the IPv4 address).
        int prefixLength = 0;
        // When found, the same number for every address with the same record.
        uint64_t recordId = 0;
        QString damage;
    };

    virtual ~LocationReader() = default;
    virtual Place place(const IpAddress& address) const = 0;
    // The columns of a found place (location, country ... asn; the source is left to the
    // caller). False with the reason in *damage when the record cannot be read. A record that
    // says nothing (or holds the file's version) gives columns with found false.
    virtual bool columns(const Place& place, AnswerColumns* out, QString* damage) const = 0;
    virtual DatabaseInfo info() const = 0;
    // The network counts where info() leaves them out because they take a walk of the whole
    // file (IPDB, MaxMind DB): asked for by --db-info, not by every lookup's opening.
    virtual void countNetworks(DatabaseInfo* info) const { (void)info; }

    // Every network the file holds a record for, in address order within IPv4 and IPv6: its
    // first address, its prefix (a range-based file's range as the CIDR blocks that make it up)
    // and its place. Stops early when visit gives false. False with *damage when the file's
    // structure could not be walked to its end.
    using NetworkVisit =
        std::function<bool(const IpAddress& first, int prefixLength, const Place& place)>;
    virtual bool forEachNetwork(const NetworkVisit& visit, QString* damage) const = 0;

    // Where the record ids of found places lie, when the format bounds them: every id then
    // in [first, end), most of that range used, so that a search can keep what it learns of
    // each record in an array. False when it does not tell.
    virtual bool recordIdRange(uint64_t* first, uint64_t* end) const {
        (void)first;
        (void)end;
        return false;
    }

    // False only when the columns of a found place, and the location composed of them, cannot
    // hold every word: a look at the record's raw bytes, so that a search decodes only the
    // records that may match. True when unsure.
    virtual bool mayHoldAll(const Place& place, const std::vector<std::string>& words) const {
        (void)place;
        (void)words;
        return true;
    }
};

// Whether text made of pieces of bytes (UTF-8), joined and with spaces between them, could
// hold word: only if each of its characters is a space, one of bytes' characters, or U+FFFD
// (what broken UTF-8 becomes).
bool piecesMayHold(std::string_view bytes, std::string_view word);

// The CIDR blocks that make up first..last (of bits bits), in order; false when visit said stop.
bool forEachBlock(IpNumber first, IpNumber last, int bits,
                  const std::function<bool(IpNumber start, int prefixLength)>& visit);

// The largest block of addresses around address (its leading bits, of bits in all) that lies
// inside first..last; for the prefix length of a range-based file's answer.
int prefixInside(IpNumber address, IpNumber first, IpNumber last, int bits);
