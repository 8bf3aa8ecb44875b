// The reader of the ZX IPv6 file on any bytes, read both ways: from a copy exactly their size, and
// in pieces through the same layer (here over the same bytes).
#include "fuzz/location_fuzz.h"
#include "ip_data/zx_ipv6_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzLocationReader<ZxIpv6Reader>(data, size);
}
