/*
 * Text helpers behind the IP lookup: they build the query address, cut a fetched page at its first
 * NUL and scrape the location lines from it, and format result blocks. They also check and expand
 * dotted start and end address texts, parse one IPv4 text and turn an offline record into the text
 * the window shows. Address texts are split on "." and read octet by octet through octetAt.
 * checkIpRange and reversedRangeReason walk the same positions under the same test, so an
 * EndBelowStart result always comes with a non-empty reason. rangeBounds turns the texts into
 * numbers, countAddresses bounds forEachAddress, and no state is kept between calls.
 */
#include "ip_data/ip_query.h"

#include "app/text.h"
#include "ip_data/ip_address.h"

#include <limits>

namespace {

// 22 spaces and "地理位置" in GBK.
const QByteArray kLocationMarker =
    QByteArray(22, ' ') + QByteArray("\xb5\xd8\xc0\xed\xce\xbb\xd6\xc3");
const QByteArray kFullWidthColon("\xa3\xba"); // "："

} // namespace

// The address text is appended as it stands, without percent-encoding; only the fixed Submit value
// comes already encoded.
QByteArray buildQueryAddress(const QByteArray& host, const QByteArray& addressText) {
    return host + "/ip/index.asp?ip=" + addressText + "&Submit=%B2%E9%D1%AF";
}

QByteArray pageText(const QByteArray& body) {
    // A body with no NUL comes back whole, and one that starts with NUL gives an empty text; for
    // example "ab\0cd" gives "ab".
    const qsizetype nul = body.indexOf('\0');
    return nul < 0 ? body : body.left(nul);
}

QList<QByteArray> scrapeLocations(const QByteArray& pageText) {
    QList<QByteArray> locations;
    // Each line gives at most one location, so a page whose lines end in a bare LF is one line and
    // yields one location at most.
    for (const QByteArray& line : SplitText(pageText, "\r\n")) {
        if (FindText(line, kLocationMarker, 1) == -1)
            continue;
        // A line without a colon gives -1 + 2: the location then starts at the first byte.
        const int start = FindText(line, kFullWidthColon, 1) + 2;
        // The first "<" anywhere in the line ends the location, with 1-based positions as for the
        // colon: a colon at 10 gives a start of 12, and a "<" at 20 then takes bytes 12 to 19. A
        // "<" before the start, or none (-1), makes the length zero or negative.
        const int end = FindText(line, "<", 1);
        locations.append(MidText(line, start, end - start));
    }
    return locations;
}

namespace {

// heading (GBK) "查询结果：\r\n查  询IP：" address "\r\n地理位置：" location "\r\n".
QByteArray resultBlock(const char* heading, const QByteArray& addressText,
                       const QByteArray& location) {
    // 查询结果：\r\n查  询IP：
    static const QByteArray resultLabel(
        "\xb2\xe9\xd1\xaf\xbd\xe1\xb9\xfb\xa3\xba\r\n\xb2\xe9  \xd1\xaf"
        "IP\xa3\xba");
    // \r\n地理位置：
    static const QByteArray locationLabel("\r\n\xb5\xd8\xc0\xed\xce\xbb\xd6\xc3\xa3\xba");
    return heading + resultLabel + addressText + locationLabel + location + "\r\n";
}

} // namespace

// buildCorrectedResultBlock builds the same block; only the heading passed in differs between the
// two.
QByteArray buildResultBlock(const QByteArray& addressText, const QByteArray& location) {
    return resultBlock("\xb9\xd9\xb7\xbd\xca\xfd\xbe\xdd", addressText, location); // 官方数据
}

QByteArray buildCorrectedResultBlock(const QByteArray& addressText, const QByteArray& location) {
    return resultBlock("\xb1\xbe\xb5\xd8\xb8\xfc\xd5\xfd", addressText, location); // 本地更正
}

// Positions are 1-based to match the octet numbers named in the reason texts. A position of 0 or
// below, or one past the list, gives an empty array, which every caller here treats as a blank
// octet.
QByteArray octetAt(const QList<QByteArray>& octets, int position) {
    if (position < 1 || position > octets.size())
        return {};
    return octets.at(position - 1);
}

RangeCheck checkIpRange(const QByteArray& startText, const QByteArray& endText) {
    // Only two empty texts are refused outright; a single empty text reaches the loop, where its
    // blank octets are skipped.
    if (startText.isEmpty() && endText.isEmpty())
        return RangeCheck::BothEmpty;
    const QList<QByteArray> start = SplitText(startText, ".");
    const QList<QByteArray> end = SplitText(endText, ".");
    // Only the start's octets are walked. Extra octets of the end are ignored, and missing ones
    // read as empty and are skipped. For example, 10.0.5 to 10.0.3 stops at the third octet, while
    // 10.0.5 to 10.0 is Ok.
    for (int i = 1; i <= start.size(); ++i) {
        const QByteArray s = octetAt(start, i);
        const QByteArray e = octetAt(end, i);
        if (s.isEmpty() || e.isEmpty())
            continue;
        if (ToNumber(e) < ToNumber(s))
            return RangeCheck::EndBelowStart;
    }
    return RangeCheck::Ok;
}

QString reversedRangeReason(const QByteArray& startText, const QByteArray& endText) {
    const QList<QByteArray> start = SplitText(startText, ".");
    const QList<QByteArray> end = SplitText(endText, ".");
    for (int i = 1; i <= start.size(); ++i) {
        const QByteArray s = octetAt(start, i);
        const QByteArray e = octetAt(end, i);
        // This runs the same test, in the same order, as checkIpRange's loop, so it names the same
        // first position. Both BothEmpty and Ok give an empty string.
        if (s.isEmpty() || e.isEmpty() || ToNumber(e) >= ToNumber(s))
            continue;
        // The octets are shown as typed, so start 10.0.5 and end 10.0.3 give position 3, end 3 and
        // start 5.
        return QStringLiteral("第 %1 段：终止地址的 %2 小于起始地址的 %3。终止地址的每一段须不小于"
                              "起始地址的同一段（空的一段不比较）。")
            .arg(i)
            .arg(QString::fromLatin1(e), QString::fromLatin1(s));
    }
    return {};
}

QString incompleteAddressReason(const QByteArray& addressText) {
    if (addressText.isEmpty())
        return {};
    const QList<QByteArray> octets = SplitText(addressText, ".");
    QStringList blank;
    // Exactly four positions are checked, whatever the split produced: "1.2" reports 3 and 4 as
    // blank, "1..3.4" reports 2, and octets past the fourth are never looked at.
    for (int i = 1; i <= 4; ++i)
        if (octetAt(octets, i).isEmpty())
            blank.append(QString::number(i));
    if (blank.isEmpty())
        return {};
    return QStringLiteral("查询的IP不完整：第 %1 段为空。IP地址的四段都须填写 0 到 255 之间的数值，"
                          "查到的地理位置可能为空。")
        .arg(blank.join(QStringLiteral("、")));
}

IpRange rangeBounds(const QByteArray& startText, const QByteArray& endText) {
    const QList<QByteArray> start = SplitText(startText, ".");
    const QList<QByteArray> end = SplitText(endText, ".");
    IpRange range;
    for (int k = 0; k < 4; ++k) {
        range.low[k] = truncateToInt32(ToNumber(octetAt(start, k + 1)));
        range.high[k] = truncateToInt32(ToNumber(octetAt(end, k + 1)));
    }
    return range;
}

uint64_t countAddresses(const IpRange& range) {
    uint64_t count = 1;
    for (int k = 0; k < 4; ++k) {
        // A single reversed octet empties the whole product, even after an earlier factor
        // saturated.
        if (range.low[k] > range.high[k])
            return 0;
        const uint64_t span = uint64_t(int64_t(range.high[k]) - range.low[k]) + 1;
        if (count > std::numeric_limits<uint64_t>::max() / span)
            count = std::numeric_limits<uint64_t>::max();
        else
            count *= span;
    }
    return count;
}

bool forEachAddress(const IpRange& range, const std::function<bool(const QByteArray&)>& visit) {
    // An empty octet range leaves nothing to visit; without this check the loops around it
    // would still count through their whole spans (up to 2^32 each for odd address texts).
    if (countAddresses(range) == 0)
        return true;
    // 64-bit counters, so a bound at the top of the 32-bit range cannot overflow the loop.
    for (int64_t a = range.low[0]; a <= range.high[0]; ++a)
        for (int64_t b = range.low[1]; b <= range.high[1]; ++b)
            for (int64_t c = range.low[2]; c <= range.high[2]; ++c)
                for (int64_t d = range.low[3]; d <= range.high[3]; ++d)
                    if (!visit(ToText(a) + '.' + ToText(b) + '.' + ToText(c) + '.' + ToText(d)))
                        return false;
    // This is reached only after every address was visited, or when the range was empty.
    return true;
}

std::optional<uint32_t> parseIpv4(const QByteArray& addressText) {
    const std::string_view text(addressText.constData(), size_t(addressText.size()));
    uint32_t address = 0;
    // The empty text is refused before the call. Otherwise the text is accepted only when the end
    // position readIpv4 returns equals the text's length, so any byte after the fourth octet
    // refuses it.
    if (text.empty() || readIpv4(text, 0, &address, LeadingZeros::Allowed) != text.size())
        return std::nullopt;
    return address;
}

// Built from locationString, so the two differ only in encoding.
QByteArray locationText(const LocationRecord& record) {
    return toGbk(locationString(record));
}

QString locationString(const LocationRecord& record) {
    QString place;
    QString previous;
    // The country is dropped only when it equals 中国 exactly. The comparison is with the last part
    // kept, and an empty part does not reset it, so 北京, "", 北京 collapses to one 北京, while 北京, 海淀,
    // 北京 keeps both.
    const QString parts[] = {record.country == QStringLiteral("中国") ? QString() : record.country,
                             record.region, record.city, record.district};
    for (const QString& part : parts) {
        if (part.isEmpty() || part == previous)
            continue;
        place += part;
        previous = part;
    }
    QString network = record.carrier;
    // The owner is added only when it differs from the carrier, so carrier 电信 with owner 电信 gives
    // 电信 once. The space appears only between two non-empty names.
    if (!record.owner.isEmpty() && record.owner != record.carrier)
        network += (network.isEmpty() ? QString() : QStringLiteral(" ")) + record.owner;
    // With no place, the network stands alone with no leading space; both empty give an empty
    // string.
    if (place.isEmpty())
        return network;
    return network.isEmpty() ? place : place + QLatin1Char(' ') + network;
}
