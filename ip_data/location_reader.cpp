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
