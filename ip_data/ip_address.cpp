/*
 * Parses, prints and masks the IPv4 and IPv6 addresses held in one 128-bit IpNumber. IPv4 text
 * goes through the shared readIpv4 with leading zeros refused, and IPv6 text goes through
 * inet_pton and inet_ntop on 16-byte arrays. hostMask gives the host-bit mask that parseCidr and
 * networkText both apply to a prefix length.
 */
#include "ip_data/ip_address.h"

#include <arpa/inet.h>
#include <cstring>

namespace {

std::optional<uint32_t> strictIpv4(std::string_view text) {
    uint32_t address = 0;
    if (text.empty() || readIpv4(text, 0, &address) != text.size())
        return std::nullopt;
    return address;
}

// Example: an IPv4 prefix of 24 leaves 8 host bits, mask 0xff. A shift by 128 is undefined, so
// prefix 0 of IPv6 gives all ones directly.
IpNumber hostMask(bool v6, int prefixLength) {
    const int bits = (v6 ? 128 : 32) - prefixLength;
    return bits >= 128 ? ~IpNumber(0) : (IpNumber(1) << bits) - 1;
}

} // namespace

Ipv6Bytes IpAddress::v6Bytes() const {
    Ipv6Bytes bytes{};
    IpNumber n = number;
    if (!v6) {
        // IPv4 mapped into IPv6, as the database's tree keeps it.
        bytes[10] = bytes[11] = 0xff;
        n = number & 0xffffffffu;
        for (int i = 15; i >= 12; --i, n >>= 8)
            bytes[size_t(i)] = uint8_t(n);
        return bytes;
    }
    for (int i = 15; i >= 0; --i, n >>= 8)
        bytes[size_t(i)] = uint8_t(n);
    return bytes;
}

IpAddress IpAddress::fromV6(const Ipv6Bytes& bytes) {
    IpNumber n = 0;
    for (const uint8_t b : bytes)
        n = n << 8 | b;
    return {true, n};
}

std::optional<IpAddress> parseIpAddress(std::string_view text) {
    if (text.find(':') == std::string_view::npos) {
        if (const auto v4 = strictIpv4(text))
            return IpAddress::fromV4(*v4);
        return std::nullopt;
    }
    // The longest IPv6 text is 45 bytes ("ffff:...:255.255.255.255").
    if (text.size() > 45)
        return std::nullopt;
    // One more byte than the longest accepted text, for the terminator inet_pton needs.
    char buffer[46];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    Ipv6Bytes bytes;
    if (inet_pton(AF_INET6, buffer, bytes.data()) != 1)
        return std::nullopt;
    return IpAddress::fromV6(bytes);
}

size_t writeIpv4(uint32_t address, char* out) {
    char* p = out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned octet = (address >> shift) & 0xff;
        // Leading digits are written only when present: 5 becomes "5", 10 becomes "10", 200
        // becomes "200".
        if (octet >= 100)
            *p++ = char('0' + octet / 100);
        if (octet >= 10)
            *p++ = char('0' + octet / 10 % 10);
        *p++ = char('0' + octet % 10);
        if (shift)
            *p++ = '.';
    }
    return size_t(p - out);
}

std::string ipText(const IpAddress& address) {
    if (!address.v6) {
        // At most 15 characters are written and none is a terminator, so the string is built from
        // the returned count.
        char buffer[16];
        return std::string(buffer, writeIpv4(address.v4(), buffer));
    }
    const Ipv6Bytes bytes = address.v6Bytes();
    char buffer[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, bytes.data(), buffer, sizeof buffer);
    return buffer;
}

std::optional<IpBlock> parseCidr(std::string_view text, std::string* why) {
    const size_t slash = text.find('/');
    const auto address = parseIpAddress(text.substr(0, slash));
    if (slash == std::string_view::npos || !address) {
        if (why)
            *why = "不是网段（写作 1.2.3.0/24 或 2400:3200::/120）";
        return std::nullopt;
    }
    const std::string_view digits = text.substr(slash + 1);
    int prefix = 0;
    // At most three digits, so prefix cannot overflow; "/999" is read and then refused by the
    // range check.
    bool ok = !digits.empty() && digits.size() <= 3;
    for (size_t i = 0; ok && i < digits.size(); ++i) {
        ok = digits[i] >= '0' && digits[i] <= '9';
        prefix = prefix * 10 + (digits[i] - '0');
    }
    const int bits = address->v6 ? 128 : 32;
    if (!ok || prefix > bits) {
        if (why)
            *why = "网段的前缀长度须为 0 到 " + std::to_string(bits) + " 之间的整数";
        return std::nullopt;
    }
    const IpNumber mask = hostMask(address->v6, prefix);
    return IpBlock{address->v6, address->number & ~mask, address->number | mask};
}

std::string networkText(const IpAddress& address, int prefixLength) {
    const IpNumber mask = hostMask(address.v6, prefixLength);
    IpAddress network = address;
    network.number &= ~mask;
    // Keeps an IPv4 network within its 32 bits before it is printed.
    if (!address.v6)
        network.number &= 0xffffffffu;
    return ipText(network) + "/" + std::to_string(prefixLength);
}
