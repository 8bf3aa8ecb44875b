#pragma once

#include "ip_data/ip_address.h"

#include <cstddef>
#include <functional>
#include <string_view>

// Finds the IPv4 and IPv6 addresses in any text (a log, a list, a spreadsheet column), byte
// by byte, whatever the encoding. An IPv4 address is four decimal octets that no digit or
// further ".digit" continues on either side, so versions (1.2.3.4.5) are not addresses; it may
// stand inside a word (host1.2.3.4x), after a colon or before a port (1.2.3.4:80). An IPv6
// address is a run of hex digits, colons and dots with at least two colons that parses whole,
// with no letter, digit or underscore against it (so "std::vector" is no address); brackets
// and ports around it are fine ([2001:db8::1]:443). A bare "::" is prose ("main :: IO ()"),
// never an address here.
struct FoundAddress {
    size_t offset = 0; // of its first byte in the text
    size_t length = 0;
    IpAddress address;
};

// Calls found for every address of text, in order.
void findAddresses(std::string_view text, const std::function<void(const FoundAddress&)>& found);

// Where a block of a longer stream may be cut so that no address is split: the length of its
// head that ends with a byte no address can contain or touch; 0 when it has no such byte (the
// whole block then waits for more, however long it grows). known: the length of a head already
// searched, which holds no such byte (the tail carried over from the last cut).
size_t safeCut(std::string_view block, size_t known = 0);
