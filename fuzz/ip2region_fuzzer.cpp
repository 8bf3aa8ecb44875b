// The reader of ip2region's .db and .xdb on any bytes, read both ways: from a copy exactly their
// size, and in pieces through the same layer (here over the same bytes).
#include "fuzz/location_fuzz.h"
#include "ip_data/ip2region_reader.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size + 1]);
    std::memcpy(bytes.get(), data, size);
    const auto source = ByteSource::fromMemory(bytes.get(), size);
    if (!Ip2regionReader::recognise(*source))
        return 0;
    QString damage;
    const auto reader = Ip2regionReader::open(source, &damage);
    if (!reader) {
        if (damage.isEmpty())
            std::abort();
        return 0;
    }
    exerciseLocationReader(*reader, data, size);
    return 0;
}
