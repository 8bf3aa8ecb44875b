#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// The IP lookup's plain logic: GBK bytes in, GBK bytes out, no widgets and no network.

// host (scheme and host), "/ip/index.asp?ip=", the address text verbatim, "&Submit=" and the
// GBK text "查询" percent-encoded.
QByteArray buildQueryAddress(const QByteArray& host, const QByteArray& addressText);

// The text of a fetched page: its bytes up to the first NUL byte, which ends a text.
QByteArray pageText(const QByteArray& body);

// One location for every line (lines end in CR LF only) that holds the location marker, in
// page order: the bytes after the line's first "：" up to the byte before its first "<",
// verbatim. A line without "：" starts at its first byte; a line whose "<" stands at or
// before that start, or that has no "<", gives an empty location.
QList<QByteArray> scrapeLocations(const QByteArray& pageText);

// "官方数据查询结果：\r\n查  询IP：" address "\r\n地理位置：" location "\r\n".
QByteArray buildResultBlock(const QByteArray& addressText, const QByteArray& location);
// The same block headed "本地更正查询结果：", for an answer from the user's corrections.
QByteArray buildCorrectedResultBlock(const QByteArray& addressText, const QByteArray& location);

// The 1-based octet of a list made by splitting an address text on "."; an octet past the
// end of the list is empty.
QByteArray octetAt(const QList<QByteArray>& octets, int position);

enum class RangeCheck { Ok, BothEmpty, EndBelowStart };

// Both texts empty, or at some position where both octets are filled, the end's value below
// the start's (positions counted over the start's octets).
RangeCheck checkIpRange(const QByteArray& startText, const QByteArray& endText);

// Why checkIpRange refused a range, for the person who typed it: the first position whose end
// octet is below its start octet, and what each position must be. Empty when it did not.
QString reversedRangeReason(const QByteArray& startText, const QByteArray& endText);

// Why an address text of the single address is not a whole address: which octets are blank.
// Empty for a whole address (or an empty text, which has its own message).
QString incompleteAddressReason(const QByteArray& addressText);

// Per octet, low from the start text and high from the end text (an empty octet gives 0).
struct IpRange {
    std::array<int32_t, 4> low{};
    std::array<int32_t, 4> high{};
};
IpRange rangeBounds(const QByteArray& startText, const QByteArray& endText);

// The number of addresses forEachAddress visits: the product of (high - low + 1), with 0 for
// an octet whose low is above its high; UINT64_MAX when the product would not fit.
uint64_t countAddresses(const IpRange& range);

// Visits every address of the range as dotted decimal text, first octet outermost and the
// last octet fastest, in ascending order. visit returns false to stop; the result is false
// when it did.
bool forEachAddress(const IpRange& range, const std::function<bool(const QByteArray&)>& visit);

// The IPv4 address that an address text names: four octets of one to three digits, each 0 to
// 255, joined by "."; nothing for any other text (a blank octet, say).
std::optional<uint32_t> parseIpv4(const QByteArray& addressText);

// What an offline location record says of an address.
struct LocationRecord {
    QString country;
    QString region;
    QString city;
    QString district;
    QString owner;
    QString carrier;
};

// The location as the result box shows it, in GBK: country (left out for 中国), region, city
// and district run together as Chinese addresses are written, each left out when empty or
// the same as the one before it (北京 北京); then, after a space, the carrier and the owner,
// each when present, separated by a space. Empty when the record says nothing.
QByteArray locationText(const LocationRecord& record);
// The same, as shown (not yet GBK).
QString locationString(const LocationRecord& record);
