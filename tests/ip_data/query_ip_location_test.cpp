/*
 * Drives QueryIpLocation against a local HttpTestServer that answers with canned pages, and checks
 * three things: the status it returns, the blocks it hands to its callback and the request it
 * sends. look() makes one call and gathers every appended block. block() rebuilds, in GBK, the
 * exact text each found location should produce, so expected and actual lists compare byte for
 * byte.
 */
#include "app/text.h"
#include "http_test_server.h"
#include "ip_data/query_ip_location.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QByteArray gbk(const QString& text) {
    return toGbk(text);
}

// The block a lookup appends, written out from its three-line form.
QByteArray block(const QByteArray& address, const QByteArray& location) {
    // Address and location go in as raw bytes with CRLF line ends, so a scraped location "A" must
    // come back as the three lines ending in "A\r\n".
    return gbk(QStringLiteral("官方数据查询结果：\r\n查  询IP：")) + address +
           gbk(QStringLiteral("\r\n地理位置：")) + location + "\r\n";
}

QByteArray spaces(int n) {
    return QByteArray(n, ' ');
}

// Bitwise CRC-32 with the reflected polynomial, an all-ones start and a final inversion, as the
// gzip trailer needs; 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so
// the polynomial is XORed in only then, without a branch.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lowest byte first: 0x01020304 gives bytes 04 03 02 01, the order of the gzip trailer fields.
QByteArray littleEndian32(quint32 value) {
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xff);
    return bytes;
}

// The body as "Content-Encoding: deflate" has it: a zlib stream.
QByteArray deflated(const QByteArray& data) {
    // qCompress puts a four-byte big-endian length before the zlib stream; what is left is the
    // two-byte zlib header, the deflate data and the four-byte Adler-32 check.
    return qCompress(data).mid(4); // without Qt's length in front
}

// The body as "Content-Encoding: gzip" has it: the raw deflate data in a gzip wrapper.
QByteArray gzipped(const QByteArray& data) {
    const QByteArray zlib = deflated(data);
    // The ten-byte header is the gzip magic, method 8 for deflate, no flags, a zero time, no extra
    // flags and an unknown OS, and the explicit length keeps its NUL bytes; mid(2, size - 6) cuts
    // away the zlib header and Adler-32, and the CRC-32 and input size close the stream.
    return QByteArray("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10) + zlib.mid(2, zlib.size() - 6) +
           littleEndian32(crc32(data)) + littleEndian32(quint32(data.size()));
}

struct Lookup {
    int32_t result;
    QList<QByteArray> appended;
};

// The lambda captures lookup by reference, so each appended block lands in the returned value in
// callback order.
Lookup look(HttpTestServer& server, const QByteArray& address) {
    Lookup lookup;
    FetchOptions options;
    options.timeout = 2s;
    lookup.result = QueryIpLocation(
        server.baseUrl().toUtf8(), address,
        [&](const QByteArray& block) { lookup.appended.append(block); }, options);
    return lookup;
}

} // namespace

TEST(QueryIpLocation, ScrapesOneBlockPerLocationLine) {
    const QByteArray place = gbk(QStringLiteral("江苏省南京市 电信"));
    // The label counts only with at least 22 spaces right before it: after a non-space byte, 21
    // spaces find nothing while 22 or 23 do.
    const QByteArray marker = spaces(22) + gbk(QStringLiteral("地理位置"));
    const QByteArray colon = gbk(QStringLiteral("："));
    const QByteArray head = "<html><body>\r\n<table>\r\n";
    // result is 0 for an empty body and for a non-200 status, even when the page holds a location
    // line, and 1 for any other 200 page, found or not.
    const struct {
        const char* name;
        int status;
        QByteArray body;
        int32_t result;
        QList<QByteArray> locations;
    } cases[] = {
        {"no bytes", 200, "", 0, {}},
        {"no location line", 200, head + "<tr><td>nothing here</td></tr>\r\n", 1, {}},
        {"error page with a location line",
         404,
         head + marker + colon + place + "</td>\r\n",
         0,
         {}},
        {"one location line", 200, head + marker + colon + place + "</td>\r\n</table>", 1, {place}},
        {"two location lines in page order",
         200,
         head + marker + colon + "A</td>\r\nx\r\n" + marker + colon + "B<br>",
         1,
         {"A", "B"}},
        {"spaces around the location kept",
         200,
         marker + colon + " " + place + " </td>",
         1,
         {" " + place + " "}},
        {"21 spaces after a non-space byte",
         200,
         "x" + spaces(21) + marker.mid(22) + colon + "A<",
         1,
         {}},
        {"22 spaces", 200, "x" + marker + colon + "A<", 1, {"A"}},
        {"23 spaces", 200, "x " + marker + colon + "A<", 1, {"A"}},
        {"bare LF endings make one line",
         200,
         "head\n" + marker + "\n" + colon + "A\n</td>\n",
         1,
         {"A\n"}},
        {"a line without a colon starts at its first byte",
         200,
         marker + "A</td>",
         1,
         {marker + "A"}},
        {"\"<\" before the colon gives an empty location",
         200,
         "<td>" + marker + colon + "A</td>",
         1,
         {""}},
        {"no \"<\" gives an empty location", 200, marker + colon + "A", 1, {""}},
        {"a NUL byte ends the text",
         200,
         marker + colon + "A<\r\n" + QByteArray(1, '\0') + "\r\n" + marker + colon + "B<",
         1,
         {"A"}},
    };
    // One server serves every case; answerAll swaps in the next status and body before each
    // lookup.
    HttpTestServer server;
    for (const auto& c : cases) {
        server.answerAll(c.status, c.body);
        const Lookup lookup = look(server, "1.2.3.4");
        EXPECT_EQ(lookup.result, c.result) << c.name;
        QList<QByteArray> expected;
        for (const QByteArray& location : c.locations)
            expected.append(block("1.2.3.4", location));
        EXPECT_EQ(lookup.appended, expected) << c.name;
    }
}

TEST(QueryIpLocation, AsksTheServiceWithTheAddressVerbatimOncePerCall) {
    HttpTestServer server;
    const QByteArray page = spaces(22) + gbk(QStringLiteral("地理位置：本机</td>"));
    server.answerAll(200, page);
    // The malformed and empty addresses go out unchanged, and the repeated one still makes its own
    // request, as the count of four below confirms.
    const QByteArray addresses[] = {"1.2.3.4", "1..3.", "1..3.", ""};
    for (const QByteArray& address : addresses) {
        const Lookup lookup = look(server, address);
        EXPECT_EQ(lookup.result, 1);
        EXPECT_EQ(lookup.appended, QList<QByteArray>{block(address, gbk(QStringLiteral("本机")))});
    }
    ASSERT_EQ(server.requests.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(server.requests[i].target,
                  "/ip/index.asp?ip=" + addresses[i] + "&Submit=%B2%E9%D1%AF");
}

// A server may compress the page whatever the request said (a stored .gz page, a
// misconfigured proxy): the page is scraped from its decoded bytes all the same.
TEST(QueryIpLocation, ACompressedPageIsScrapedLikeAPlainOne) {
    const QByteArray place = gbk(QStringLiteral("江苏省南京市 电信"));
    const QByteArray page = "<html>\r\n" + spaces(22) + gbk(QStringLiteral("地理位置：")) + place +
                            "</td>\r\n</html>\r\n";
    const struct {
        const char* coding;
        QByteArray body;
    } cases[] = {{"gzip", gzipped(page)}, {"deflate", deflated(page)}};
    for (const auto& c : cases) {
        // Guards that each helper really changed the bytes, so a pass cannot come from a body sent
        // plain.
        ASSERT_NE(c.body, page);
        HttpTestServer server;
        server.setHandler([&](const HttpTestServer::Request&, QTcpSocket* socket) {
            socket->write(HttpTestServer::response(
                200, c.body, "text/html", QByteArray("Content-Encoding: ") + c.coding + "\r\n"));
        });
        const Lookup lookup = look(server, "1.2.3.4");
        EXPECT_EQ(lookup.result, 1) << c.coding;
        EXPECT_EQ(lookup.appended, QList<QByteArray>{block("1.2.3.4", place)}) << c.coding;
    }
}

TEST(QueryIpLocation, TimeOutIsAFailure) {
    HttpTestServer server;
    // The handler never writes, so the connection stays silent until the 200 ms timeout ends the
    // call with 0 and nothing appended.
    server.setHandler([](const HttpTestServer::Request&, QTcpSocket*) {});
    FetchOptions options;
    options.timeout = 200ms;
    int appended = 0;
    EXPECT_EQ(
        QueryIpLocation(
            server.baseUrl().toUtf8(), "1.2.3.4", [&](const QByteArray&) { ++appended; }, options),
        0);
    EXPECT_EQ(appended, 0);
}
