// Shared by the fuzz targets of the location database readers: every reader, opened on any
// bytes a damaged or forged file may hold, must neither crash nor read outside them, and what
// it gives must hang together.
#pragma once

#include "ip_data/byte_source.h"
#include "ip_data/location_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

inline void exerciseLocationReader(const LocationReader& reader, const uint8_t* data, size_t size) {
    (void)reader.info();
    uint32_t v4[8] = {0, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x01020408u, 0x08080808u};
    if (size >= 8) {
        std::memcpy(&v4[6], data + size - 4, 4);
        std::memcpy(&v4[7], data + size / 2 - 4, 4);
    }
    IpAddress addresses[12];
    for (int i = 0; i < 8; ++i)
        addresses[i] = IpAddress::fromV4(v4[i]);
    addresses[8] = {true, 0};
    addresses[9] = {true, ~IpNumber(0)};
    addresses[10] = {true, IpNumber(0x2400320000000000ull) << 64};
    addresses[11] = {true, IpNumber(v4[6]) << 96 | IpNumber(v4[7]) << 64};
    for (const IpAddress& address : addresses) {
        const LocationReader::Place place = reader.place(address);
        const int bits = address.v6 ? 128 : 32;
        if (place.prefixLength < 0 || place.prefixLength > bits)
            std::abort();
        switch (place.status) {
        case LocationReader::Status::Damaged:
            if (place.damage.isEmpty())
                std::abort();
            break;
        case LocationReader::Status::NotFound:
            break;
        case LocationReader::Status::Found: {
            AnswerColumns columns;
            QString damage;
            if (!reader.columns(place, &columns, &damage) && damage.isEmpty())
                std::abort();
            break;
        }
        }
    }
}

// A fuzz target's whole work for a Reader with recognise(ByteSource) and open(source, damage):
// bytes it recognises either open or say why not, and an opened reader is exercised.
template <class Reader>
int fuzzLocationReader(const uint8_t* data, size_t size) {
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size + 1]);
    std::memcpy(bytes.get(), data, size);
    const auto source = ByteSource::fromMemory(bytes.get(), size);
    if (!Reader::recognise(*source))
        return 0;
    QString damage;
    const auto reader = Reader::open(source, &damage);
    if (!reader) {
        if (damage.isEmpty())
            std::abort();
        return 0;
    }
    exerciseLocationReader(*reader, data, size);
    return 0;
}
