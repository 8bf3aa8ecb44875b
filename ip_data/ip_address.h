#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// IPv4 and IPv6 addresses as the command line, the address finder and the offline database
// meet them. One 128-bit number holds either: an IPv4 address in its low 32 bits.
using IpNumber = unsigned __int128;
using Ipv6Bytes = std::array<uint8_t, 16>;

struct IpAddress {
    bool v6 = false;
    IpNumber number = 0;

    uint32_t v4() const { return uint32_t(number); }
    Ipv6Bytes v6Bytes() const;
    static IpAddress fromV4(uint32_t address) { return {false, address}; }
    static IpAddress fromV6(const Ipv6Bytes& bytes);
    bool operator==(const IpAddress&) const = default;
};

// "a.b.c.d" (four decimal octets of one to three digits, each at most 255; "010" is refused
// as it reads as octal to some programs) or an IPv6 address in any of its text forms
// (inet_pton's, "::ffff:1.2.3.4" included; no brackets, no zone).
std::optional<IpAddress> parseIpAddress(std::string_view text);

// How dotted decimal octets are read: the designed lookup takes "010" as 10; the command
// line and the finder refuse it, as it reads as octal to some programs.
enum class LeadingZeros { Refused, Allowed };

// The one reader of IPv4 text: four decimal octets of one to three digits, each at most 255,
// joined by ".", starting at text[at]. The count of characters read (the address in
// *address), or 0 when none starts there. What follows the address is not looked at.
// Inline: the address finder calls it at every digit of a log.
inline size_t readIpv4(std::string_view text, size_t at, uint32_t* address,
                       LeadingZeros zeros = LeadingZeros::Refused) {
    uint32_t value = 0;
    size_t p = at;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (p >= text.size() || text[p] != '.')
                return 0;
            ++p;
        }
        const size_t start = p;
        uint32_t number = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9' && p - start < 3)
            number = number * 10 + uint32_t(text[p++] - '0');
        const bool octal = p - start > 1 && text[start] == '0' && zeros == LeadingZeros::Refused;
        if (p == start || number > 255 || octal)
            return 0;
        value = value << 8 | number;
    }
    *address = value;
    return p - at;
}

// Dotted decimal into out, which must have room for 15 bytes; the count written.
size_t writeIpv4(uint32_t address, char* out);
// The canonical text of either kind (RFC 5952 for IPv6).
std::string ipText(const IpAddress& address);

// A block of consecutive addresses of one kind, first to last inclusive.
struct IpBlock {
    bool v6 = false;
    IpNumber first = 0;
    IpNumber last = 0;
    // The count, or 0 when it is 2^128 (all of IPv6).
    IpNumber size() const { return last - first + 1; }
};

// "1.2.3.0/24" or "2400:3200::/120": the network's whole block (host bits ignored, as ip
// and ipcalc do). Nothing, with the reason in *why, for another text.
std::optional<IpBlock> parseCidr(std::string_view text, std::string* why);

// The prefix's network text, "1.2.3.0/24".
std::string networkText(const IpAddress& address, int prefixLength);
