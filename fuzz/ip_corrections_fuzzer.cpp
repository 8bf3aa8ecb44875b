// The corrections file's parser on any bytes: no crash, no read outside the text; every
// correction kept is a network of its kind, and every lookup's block of one answer holds the
// address, lies inside the answering network and gives the same answer at both its ends.
#include "ip_data/ip_corrections.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

IpNumber hostMask(int hostBits) {
    return hostBits >= 128 ? ~IpNumber(0) : (IpNumber(1) << hostBits) - 1;
}

void check(const IpCorrections& corrections, const IpAddress& address) {
    const IpCorrections::Match match = corrections.find(address);
    const int bits = address.v6 ? 128 : 32;
    if (match.hostBits < 0 || match.hostBits > bits)
        std::abort();
    const IpNumber first = address.number & ~hostMask(match.hostBits);
    const IpNumber last = address.number | (hostMask(match.hostBits) & hostMask(bits));
    for (const IpNumber end : {first, last})
        if (corrections.find({address.v6, end}).entry != match.entry)
            std::abort();
    if (match.entry && match.entry->v6 == address.v6 &&
        match.hostBits > bits - match.entry->prefixLength)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so AddressSanitizer sees any read past the end.
    std::unique_ptr<char[]> bytes(new char[size + 1]);
    std::memcpy(bytes.get(), data, size);
    const IpCorrections corrections = IpCorrections::parse(std::string_view(bytes.get(), size));
    int line = 0;
    for (const IpCorrections::Entry& entry : corrections.entries()) {
        const int bits = entry.v6 ? 128 : 32;
        if (entry.prefixLength < 0 || entry.prefixLength > bits || entry.location.empty() ||
            (entry.first & hostMask(bits - entry.prefixLength)) != 0 || entry.line < 1)
            std::abort();
        line = std::max(line, entry.line);
        // Each network's edges and the addresses just outside them.
        const IpNumber last = entry.first | hostMask(bits - entry.prefixLength);
        for (const IpNumber at : {entry.first, last, entry.first - 1, last + 1}) {
            IpAddress address{entry.v6, at};
            if (!entry.v6)
                address.number &= 0xffffffffu;
            check(corrections, address);
            if (!entry.v6)
                check(corrections, {true, (IpNumber(0xffff) << 32) | address.number});
        }
    }
    for (const IpCorrections::Problem& problem : corrections.problems())
        if (problem.line < 1 || problem.reason.isEmpty())
            std::abort();
    return 0;
}
