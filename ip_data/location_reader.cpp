#include "ip_data/location_reader.h"

#include <algorithm>
#include <cstring>

namespace {

// The position of the highest bit set (-1 for none).
int highestBit(IpNumber n) {
    const uint64_t high = uint64_t(n >> 64), low = uint64_t(n);
    if (high)
        return 127 - __builtin_clzll(high);
    return low ? 63 - __builtin_clzll(low) : -1;
}

// How many of the lowest bits are 0 (128 for none set).
int trailingZeros(IpNumber n) {
    const uint64_t high = uint64_t(n >> 64), low = uint64_t(n);
    if (low)
        return __builtin_ctzll(low);
    return high ? 64 + __builtin_ctzll(high) : 128;
}

} // namespace

int prefixInside(IpNumber address, IpNumber first, IpNumber last, int bits) {
    // Clearing the lowest h bits of the address stays at or above first while h is at most
    // the highest bit where the two differ (the address is above first there), or, beyond
    // it, while first's own lowest h bits are 0; setting them stays at or below last alike,
    // with last's lowest bits all 1. Lookups ask this for every address, so it is worked out
    // at once rather than bit by bit.
    const int belowFirst = std::max(highestBit(address ^ first), trailingZeros(first));
    const int belowLast = std::max(highestBit(address ^ last), trailingZeros(~last));
    return bits - std::min({belowFirst, belowLast, bits});
}

bool forEachBlock(IpNumber first, IpNumber last, int bits,
                  const std::function<bool(IpNumber start, int prefixLength)>& visit) {
    const IpNumber top = bits >= 128 ? ~IpNumber(0) : (IpNumber(1) << bits) - 1;
    for (IpNumber at = first;;) {
        // The largest block that starts at at and ends at or before last.
        int hostBits = 0;
        while (hostBits < bits) {
            const IpNumber size = IpNumber(1) << hostBits; // hostBits < 128
            const IpNumber mask = (size << 1) - 1;
            if (hostBits + 1 > bits || (at & mask) != 0 || ((at | mask) & top) > last ||
                (at | mask) < at)
                break;
            ++hostBits;
        }
        if (!visit(at, bits - hostBits))
            return false;
        const IpNumber end = hostBits >= 128 ? top : at | ((IpNumber(1) << hostBits) - 1);
        if (end >= last)
            return true;
        at = end + 1;
    }
}

namespace {

// glibc's search: std::string_view::find stops at each match of the first byte, and the
// first byte of a Chinese word is that of most characters in a record.
bool holds(std::string_view bytes, std::string_view part) {
    return memmem(bytes.data(), bytes.size(), part.data(), part.size()) != nullptr;
}

} // namespace

bool piecesMayHold(std::string_view bytes, std::string_view word) {
    // Character by character only: a word held whole passes that too, and most records lack
    // the first character of a word that is not in them.
    for (size_t at = 0; at < word.size();) {
        const auto lead = static_cast<unsigned char>(word[at]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // Not a character's first byte, or a character cut off: no way to tell.
        if ((lead & 0xC0) == 0x80 || lead >= 0xF8 || at + length > word.size())
            return true;
        const std::string_view character = word.substr(at, length);
        if (character != " " && character != "\xEF\xBF\xBD" && !holds(bytes, character))
            return false;
        at += length;
    }
    return true;
}
