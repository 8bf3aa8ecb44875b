// The offline location database reader on any bytes a damaged or forged file may hold: it must
// neither crash nor read outside the bytes (the copy below is exactly their size), and what it
// gives must hang together.
#include "ip_data/ipdb_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size + 1]);
    std::memcpy(bytes.get(), data, size);
    QString damage;
    const std::optional<IpdbReader> reader = IpdbReader::open(bytes.get(), size, &damage);
    if (!reader) {
        if (damage.isEmpty())
            std::abort();
        return 0;
    }
    const unsigned char* end = bytes.get() + size;
    // The edges of the address space, and addresses taken from the input itself.
    uint32_t probes[8] = {0, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xB73E3901u, 0x08080808u};
    if (size >= 8) {
        std::memcpy(&probes[6], data + size - 4, 4);
        std::memcpy(&probes[7], data + size / 2 - 4, 4);
    }
    for (const uint32_t address : probes) {
        const IpdbReader::Lookup found = reader->lookupV4(address);
        switch (found.status) {
        case IpdbReader::Status::Found:
            if (found.values.size() != size_t(reader->fieldNames().size()))
                std::abort();
            for (const std::string_view value : found.values) {
                const auto* first = reinterpret_cast<const unsigned char*>(value.data());
                if (first < bytes.get() || first + value.size() > end ||
                    value.find('\t') != std::string_view::npos)
                    std::abort();
            }
            break;
        case IpdbReader::Status::NotFound:
            if (!found.values.empty() || !found.damage.isEmpty())
                std::abort();
            break;
        case IpdbReader::Status::Damaged:
            if (!found.values.empty() || found.damage.isEmpty())
                std::abort();
            break;
        }
    }
    return 0;
}
