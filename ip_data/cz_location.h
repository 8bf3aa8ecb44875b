#pragma once

#include "ip_data/byte_source.h"

#include <QString>
#include <string>

// The two strings of a location in the files of the 纯真 family (qqwry.dat and the ZX IPv6
// file): the area and the carrier, each NUL-terminated, written in place or reached through
// a redirect. Mode byte 1 moves the whole location to another offset; mode 2 moves the area
// alone, its carrier then following the redirect's four bytes; a carrier may itself be mode 1
// or 2 (offset 0: none). Offsets are offsetBytes bytes, little-endian. A chain of redirects
// longer than a real file ever makes, an offset beyond the file, or a string with no end is
// damage, said in *damage.
bool readCzLocation(const ByteSource& bytes, uint64_t offset, int offsetBytes, std::string* area,
                    std::string* carrier, QString* damage);

// The same in two steps: where the two strings lie (the carrier at 0 when there is none), then
// their text. Locations whose strings lie at the same places are the same location.
bool findCzStrings(const ByteSource& bytes, uint64_t offset, int offsetBytes, uint64_t* areaAt,
                   uint64_t* carrierAt, QString* damage);
bool readCzStrings(const ByteSource& bytes, uint64_t areaAt, uint64_t carrierAt, std::string* area,
                   std::string* carrier, QString* damage);

// A little-endian number of count bytes (at most 8) at offset; false beyond the file.
bool readLittleEndian(const ByteSource& bytes, uint64_t offset, int count, uint64_t* out);
