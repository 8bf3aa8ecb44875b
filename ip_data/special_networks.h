#pragma once

#include "ip_data/ip_corrections.h"

#include <string_view>

// The networks that the IANA special-purpose address registries (IPv4 and IPv6) set apart,
// each with what a person calls it (本机地址, 局域网, 组播 ...): what an address there is when
// the database has nothing better to say of it. One table for every lookup of the program.
// Found as corrections are: the entry that covers the address (null for none) and the host bits
// of the block around it that no edge of the table cuts.
IpCorrections::Match findSpecialNetwork(const IpAddress& address);

// The source column of an answer from this table.
inline constexpr std::string_view kSpecialSource = "特殊用途地址";
