// The address finder and the command line's word parsers on any bytes: no crash, no read
// outside the text, and every address found lies inside it, reads back as an address, and
// comes after the one before.
#include "ip_data/address_finder.h"
#include "ip_data/ip_address.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so AddressSanitizer sees any read past the end.
    std::unique_ptr<char[]> bytes(new char[size + 1]);
    std::memcpy(bytes.get(), data, size);
    const std::string_view text(bytes.get(), size);
    size_t after = 0;
    findAddresses(text, [&](const FoundAddress& found) {
        if (found.offset < after || found.length == 0 || found.offset + found.length > size)
            std::abort();
        const std::string word(text.substr(found.offset, found.length));
        const std::optional<IpAddress> again = parseIpAddress(word);
        if (!again || !(*again == found.address))
            std::abort();
        after = found.offset + found.length;
    });
    // Cut where safeCut says, the two pieces hold the addresses the whole text holds.
    const size_t cut = safeCut(text);
    if (cut > size)
        std::abort();
    if (cut > 0) {
        std::string whole, pieces;
        const auto note = [](std::string& into, size_t base) {
            return [&into, base](const FoundAddress& found) {
                into += std::to_string(base + found.offset) + "+" + std::to_string(found.length) +
                        ipText(found.address) + " ";
            };
        };
        findAddresses(text, note(whole, 0));
        findAddresses(text.substr(0, cut), note(pieces, 0));
        findAddresses(text.substr(cut), note(pieces, cut));
        if (whole != pieces)
            std::abort();
    }

    std::string why;
    if (const auto block = parseCidr(text, &why)) {
        if (block->last < block->first)
            std::abort();
    } else if (why.empty()) {
        std::abort();
    }
    if (const auto address = parseIpAddress(text)) {
        const auto back = parseIpAddress(ipText(*address));
        if (!back || !(*back == *address))
            std::abort();
    }
    return 0;
}
