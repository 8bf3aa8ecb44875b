// The reader of 纯真's qqwry.dat on any bytes, read both ways: from a copy exactly their size, and
// in pieces through the same layer (here over the same bytes).
#include "fuzz/location_fuzz.h"
#include "ip_data/qqwry_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzLocationReader<QqwryReader>(data, size);
}
