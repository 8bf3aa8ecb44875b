// The octet parsing, checks and range enumeration of the IP window on any two address texts
// (the first line of the input is the start, the rest the end), not only those the address
// boxes make: nothing may crash or overflow, and the addresses visited must be exactly the
// range, in ascending order, as many as counted.
#include "app/text.h"
#include "ip_data/ip_query.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

// More than one octet's span, so that carries into the next octet are walked too.
constexpr uint64_t kMostVisits = 300;

// "a.b.c.d" back into four numbers; false unless it is four plain decimal integers.
bool parseAddress(const QByteArray& address, std::array<int64_t, 4>& octets) {
    const QList<QByteArray> parts = address.split('.');
    if (parts.size() != 4)
        return false;
    for (int k = 0; k < 4; ++k) {
        bool ok = false;
        octets[size_t(k)] = parts[k].toLongLong(&ok);
        if (!ok || ToText(octets[size_t(k)]) != parts[k])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray start = newline < 0 ? input : input.left(newline);
    const QByteArray end = newline < 0 ? QByteArray() : input.mid(newline + 1);

    const RangeCheck check = checkIpRange(start, end);
    if ((check == RangeCheck::BothEmpty) != (start.isEmpty() && end.isEmpty()))
        std::abort();

    const IpRange range = rangeBounds(start, end);
    const uint64_t count = countAddresses(range);
    bool empty = false;
    for (int k = 0; k < 4; ++k)
        empty = empty || range.low[size_t(k)] > range.high[size_t(k)];
    if ((count == 0) != empty)
        std::abort();

    uint64_t visits = 0;
    std::array<int64_t, 4> previous{};
    const bool finished = forEachAddress(range, [&](const QByteArray& address) {
        std::array<int64_t, 4> octets{};
        if (!parseAddress(address, octets))
            std::abort();
        for (size_t k = 0; k < 4; ++k)
            if (octets[k] < range.low[k] || octets[k] > range.high[k])
                std::abort();
        const bool first = visits == 0;
        if (first && octets != std::array<int64_t, 4>{range.low[0], range.low[1], range.low[2],
                                                      range.low[3]})
            std::abort();
        if (!first && !(previous < octets))
            std::abort();
        previous = octets;
        return ++visits < kMostVisits;
    });
    if (count < kMostVisits ? (!finished || visits != count)
                            : (finished ? visits != count : visits != kMostVisits))
        std::abort();
    return 0;
}
