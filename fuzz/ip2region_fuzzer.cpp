// The reader of ip2region's .db and .xdb on any bytes, read both ways: from a copy exactly their
// size, and in pieces through the same layer (here over the same bytes).
#include "fuzz/location_fuzz.h"
#include "ip_data/ip2region_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzLocationReader<Ip2regionReader>(data, size);
}
