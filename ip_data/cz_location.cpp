#include "ip_data/cz_location.h"

namespace {

// Longer than any name in these files, short enough that a file without NULs stops soon.
constexpr size_t kLongestString = 1024;
// Real files redirect at most twice on the way to a string.
constexpr int kMostRedirects = 4;

constexpr unsigned char kWholeRedirect = 1;
constexpr unsigned char kAreaRedirect = 2;

bool readString(const ByteSource& bytes, uint64_t offset, std::string* out, QString* damage) {
    if (bytes.cString(offset, kLongestString, out))
        return true;
    *damage = offset >= bytes.size() ? QStringLiteral("记录指向文件之外")
                                     : QStringLiteral("记录的文字没有结尾");
    return false;
}

bool readCarrier(const ByteSource& bytes, uint64_t offset, int offsetBytes, int hops,
                 std::string* carrier, QString* damage) {
    unsigned char scratch[1];
    const unsigned char* mode = bytes.bytes(offset, 1, scratch);
    if (!mode) {
        *damage = QStringLiteral("记录指向文件之外");
        return false;
    }
    if (*mode != kWholeRedirect && *mode != kAreaRedirect)
        return readString(bytes, offset, carrier, damage);
    if (hops >= kMostRedirects) {
        *damage = QStringLiteral("记录的跳转过多");
        return false;
    }
    uint64_t target = 0;
    if (!readLittleEndian(bytes, offset + 1, offsetBytes, &target)) {
        *damage = QStringLiteral("记录指向文件之外");
        return false;
    }
    if (target == 0) {
        carrier->clear();
        return true;
    }
    return readCarrier(bytes, target, offsetBytes, hops + 1, carrier, damage);
}

} // namespace

bool readLittleEndian(const ByteSource& bytes, uint64_t offset, int count, uint64_t* out) {
    unsigned char scratch[8];
    const unsigned char* p = bytes.bytes(offset, size_t(count), scratch);
    if (!p)
        return false;
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | p[i];
    *out = value;
    return true;
}

bool readCzLocation(const ByteSource& bytes, uint64_t offset, int offsetBytes, std::string* area,
                    std::string* carrier, QString* damage) {
    for (int hops = 0;; ++hops) {
        unsigned char scratch[1];
        const unsigned char* mode = bytes.bytes(offset, 1, scratch);
        if (!mode) {
            *damage = QStringLiteral("记录指向文件之外");
            return false;
        }
        if (*mode != kWholeRedirect && *mode != kAreaRedirect) {
            if (!readString(bytes, offset, area, damage))
                return false;
            return readCarrier(bytes, offset + area->size() + 1, offsetBytes, hops, carrier,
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
        if (*mode == kWholeRedirect) {
            offset = target;
            continue;
        }
        // The area elsewhere; the carrier after this redirect's own bytes.
        unsigned char areaMode[1];
        const unsigned char* at = bytes.bytes(target, 1, areaMode);
        if (at && (*at == kWholeRedirect || *at == kAreaRedirect)) {
            *damage = QStringLiteral("记录的跳转有误");
            return false;
        }
        if (!readString(bytes, target, area, damage))
            return false;
        return readCarrier(bytes, offset + 1 + uint64_t(offsetBytes), offsetBytes, hops, carrier,
                           damage);
    }
}
