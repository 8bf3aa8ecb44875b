#include "ip_data/location_reader.h"

int prefixInside(IpNumber address, IpNumber first, IpNumber last, int bits) {
    int prefix = bits;
    while (prefix > 0) {
        const int hostBits = bits - prefix + 1;
        const IpNumber mask = hostBits >= 128 ? ~IpNumber(0) : (IpNumber(1) << hostBits) - 1;
        const IpNumber low = address & ~mask;
        if (low < first || (low | mask) > last)
            break;
        --prefix;
    }
    return prefix;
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
