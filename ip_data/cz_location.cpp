/*
 * Finds and reads the area and carrier strings of a location record in the 纯真-family files by
 * following its mode bytes. findCzStrings loops over whole redirects, which just move the offset.
 * It stops at text in place, where the carrier follows the area's NUL, or at an area redirect,
 * where the carrier follows the redirect's own bytes. findCarrier then follows the carrier's
 * redirects, and readCzStrings reads the text at the two offsets found. Each failing path leaves
 * its reason in *damage.
 */
#include "ip_data/cz_location.h"

namespace {

// Longer than any name in these files, short enough that a file without NULs stops soon.
constexpr size_t kLongestString = 1024;
// Real files redirect at most twice on the way to a string.
constexpr int kMostRedirects = 4;

// A first byte other than these two means the string's text starts right there.
constexpr unsigned char kWholeRedirect = 1;
constexpr unsigned char kAreaRedirect = 2;

// An offset past the end gets its own message; any other failure of cString is reported as text
// without an end within kLongestString bytes.
bool readString(const ByteSource& bytes, uint64_t offset, std::string* out, QString* damage) {
    if (bytes.cString(offset, kLongestString, out))
        return true;
    *damage = offset >= bytes.size() ? QStringLiteral("记录指向文件之外")
                                     : QStringLiteral("记录的文字没有结尾");
    return false;
}

// Where the carrier's text lies (0: there is none), its redirects followed.
bool findCarrier(const ByteSource& bytes, uint64_t offset, int offsetBytes, int hops,
                 uint64_t* carrierAt, QString* damage) {
    // Room for the single mode byte when the file is read in pieces.
    unsigned char scratch[1];
    const unsigned char* mode = bytes.bytes(offset, 1, scratch);
    if (!mode) {
        *damage = QStringLiteral("记录指向文件之外");
        return false;
    }
    if (*mode != kWholeRedirect && *mode != kAreaRedirect) {
        // Checked here, so that a string with no end is damage wherever it is read.
        std::string text;
        if (!readString(bytes, offset, &text, damage))
            return false;
        *carrierAt = offset;
        return true;
    }
    // hops carries on from the area's walk, so one limit covers the whole path: after three area
    // redirects the carrier may take one more, and a fifth is damage.
    if (hops >= kMostRedirects) {
        *damage = QStringLiteral("记录的跳转过多");
        return false;
    }
    uint64_t target = 0;
    if (!readLittleEndian(bytes, offset + 1, offsetBytes, &target)) {
        *damage = QStringLiteral("记录指向文件之外");
        return false;
    }
    // An offset of 0 means there is no carrier; readCzStrings then leaves it empty.
    if (target == 0) {
        *carrierAt = 0;
        return true;
    }
    return findCarrier(bytes, target, offsetBytes, hops + 1, carrierAt, damage);
}

} // namespace

bool readLittleEndian(const ByteSource& bytes, uint64_t offset, int count, uint64_t* out) {
    unsigned char scratch[8];
    const unsigned char* p = bytes.bytes(offset, size_t(count), scratch);
    if (!p)
        return false;
    uint64_t value = 0;
    // Bytes are folded from the last to the first, so 34 12 00 with count 3 gives 0x1234.
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | p[i];
    *out = value;
    return true;
}

bool findCzStrings(const ByteSource& bytes, uint64_t offset, int offsetBytes, uint64_t* areaAt,
                   uint64_t* carrierAt, QString* damage) {
    for (int hops = 0;; ++hops) {
        unsigned char scratch[1];
        const unsigned char* mode = bytes.bytes(offset, 1, scratch);
        if (!mode) {
            *damage = QStringLiteral("记录指向文件之外");
            return false;
        }
        if (*mode != kWholeRedirect && *mode != kAreaRedirect) {
            // The carrier follows the area's own bytes.
            std::string area;
            if (!readString(bytes, offset, &area, damage))
                return false;
            *areaAt = offset;
            // The carrier starts after the area's NUL: a 6-byte area at 100 puts it at 107.
            return findCarrier(bytes, offset + area.size() + 1, offsetBytes, hops, carrierAt,
                               damage);
        }
        if (hops >= kMostRedirects) {
            *damage = QStringLiteral("记录的跳转过多");
            return false;
        }
        uint64_t target = 0;
        if (!readLittleEndian(bytes, offset + 1, offsetBytes, &target)) {
            *damage = QStringLiteral("记录指向文件之外");
            return false;
        }
        // The next pass reads the target's mode byte with hops one higher.
        if (*mode == kWholeRedirect) {
            offset = target;
            continue;
        }
        // The area elsewhere; the carrier after this redirect's own bytes.
        unsigned char areaMode[1];
        const unsigned char* at = bytes.bytes(target, 1, areaMode);
        // The area's target must hold text; a target beyond the file is not caught here but fails
        // later in readString.
        if (at && (*at == kWholeRedirect || *at == kAreaRedirect)) {
            *damage = QStringLiteral("记录的跳转有误");
            return false;
        }
        *areaAt = target;
        // Skips the mode byte and the offset: with offsetBytes 3 at offset 200, the carrier is
        // looked for at 204.
        return findCarrier(bytes, offset + 1 + uint64_t(offsetBytes), offsetBytes, hops, carrierAt,
                           damage);
    }
}

bool readCzStrings(const ByteSource& bytes, uint64_t areaAt, uint64_t carrierAt, std::string* area,
                   std::string* carrier, QString* damage) {
    if (!readString(bytes, areaAt, area, damage))
        return false;
    if (carrierAt == 0) {
        carrier->clear();
        return true;
    }
    return readString(bytes, carrierAt, carrier, damage);
}

bool readCzLocation(const ByteSource& bytes, uint64_t offset, int offsetBytes, std::string* area,
                    std::string* carrier, QString* damage) {
    uint64_t areaAt = 0, carrierAt = 0;
    return findCzStrings(bytes, offset, offsetBytes, &areaAt, &carrierAt, damage) &&
           readCzStrings(bytes, areaAt, carrierAt, area, carrier, damage);
}
