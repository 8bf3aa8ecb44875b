/*
 * Checks findAddresses on free text, streaming through safeCut, parseCidr and parseIpAddress, the
 * row formats of answer_rows, and, when the file exists, lookups in the real offline database.
 * found() turns each FoundAddress into the text it covered, so each expectation is a plain list of
 * strings. The block test cuts texts into slices, carries the uncut tail into the next slice, and
 * compares what it finds with a search of the whole text.
 */
#include "ip_lookup/address_finder.h"
#include "ip_lookup/answer_rows.h"
#include "ip_lookup/ip_address.h"
#include "ip_lookup/ip_database.h"

#include <QFile>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The addresses found in text, as their canonical texts, each with the text it was found as.
std::vector<std::string> found(std::string_view text) {
    std::vector<std::string> list;
    // The callback gets offset and length into text; the slice is kept as it is when it already
    // equals ipText, else written "seen=canonical", e.g. "2001:DB8:0:0:0:0:0:1=2001:db8::1".
    findAddresses(text, [&](const FoundAddress& f) {
        const std::string seen(text.substr(f.offset, f.length));
        const std::string canonical = ipText(f.address);
        list.push_back(seen == canonical ? seen : seen + "=" + canonical);
    });
    return list;
}

} // namespace

TEST(AddressFinder, FindsAddressesInAnyTextAndNothingThatOnlyLooksLikeOne) {
    const struct {
        const char* text;
        std::vector<std::string> addresses;
    } cases[] = {
        {"1.2.3.4", {"1.2.3.4"}},
        {"GET / from 10.0.0.1:8080 and 192.168.1.255.", {"10.0.0.1", "192.168.1.255"}},
        {"host1.2.3.4x ip=8.8.8.8,", {"1.2.3.4", "8.8.8.8"}},
        {"[2001:db8::1]:443 and 2400:3200::1.", {"2001:db8::1", "2400:3200::1"}},
        {"mapped ::ffff:1.2.3.4 here", {"::ffff:1.2.3.4"}},
        {"fe80::1%eth0 2001:DB8:0:0:0:0:0:1", {"fe80::1", "2001:DB8:0:0:0:0:0:1=2001:db8::1"}},
        {"version 1.2.3.4.5 and v10.20.30.40.50", {}},
        {"dates 2024.01.15 and 12:30:45 and 1.2.3", {}},
        {"octets 256.1.1.1 1.2.3.4567 01.2.3.4", {}},
        {"std::vector Foo::bar mac 00:1a:2b:3c:4d:5e", {}},
        {"main :: IO (); a ::, (::) ::. but ::1 and :: 0", {"::1"}},
        {"1.2.3.4 5.6.7.8\n9.9.9.9", {"1.2.3.4", "5.6.7.8", "9.9.9.9"}},
        {"\xff\xfe"
         "1.1.1.1\xc3"
         "2.2.2.2",
         {"1.1.1.1", "2.2.2.2"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(found(c.text), c.addresses) << c.text;
    }
    // The explicit length keeps the NUL inside the string; the search must go past it to reach
    // 2.2.2.2.
    const std::string withNul("x 1.1.1.1\0 2.2.2.2 y", 19);
    EXPECT_EQ(found(withNul), (std::vector<std::string>{"1.1.1.1", "2.2.2.2"}));
}

// A stream cut into blocks at safeCut finds what the whole text holds, also where nothing near
// a block's end may be cut at: an address glued to the end of a long word is carried whole.
TEST(AddressFinder, ABlockCutWhereSafeSplitsNoAddress) {
    // One IPv4 and one IPv6 address per repeat, 300 repeats, hence 600 at the end.
    std::string spaced;
    for (int i = 0; i < 300; ++i)
        spaced += "a 10.0." + std::to_string(i % 256) + ".1 b 2001:db8::" + std::to_string(i) + " ";
    // Words of 97 to 136 x's with the address glued on and a "y" after, so a slice of 7 or 64
    // bytes often ends with no space to cut at.
    std::string glued;
    for (int i = 0; i < 40; ++i)
        glued += std::string(size_t(97 + i), 'x') + "199.1.2." + std::to_string(i) + "y ";
    for (const std::string& text : {spaced, glued}) {
        for (size_t size : {7u, 50u, 64u, 333u}) {
            std::vector<std::string> streamed;
            std::string carried;
            // The tail carried from the last slice is put in front of the next; the final slice is
            // searched whole, the others only up to safeCut, and the rest is carried on.
            for (size_t at = 0; at < text.size(); at += size) {
                const std::string block = carried + text.substr(at, size);
                const size_t cut =
                    at + size >= text.size() ? block.size() : safeCut(block, carried.size());
                for (const std::string& a : found(std::string_view(block).substr(0, cut)))
                    streamed.push_back(a);
                carried = block.substr(cut);
            }
            // A split or doubled address at any slice edge makes the streamed list differ from the
            // whole-text list.
            EXPECT_EQ(streamed, found(text))
                << "blocks of " << size << " of " << text.substr(0, 20);
        }
    }
    EXPECT_EQ(found(spaced).size(), 600u);
    EXPECT_EQ(found(glued).size(), 40u);
    // Nowhere to cut: the whole block waits, however long.
    EXPECT_EQ(safeCut(std::string(100000, 'x') + "1.2.3"), 0u);
    // With 0 the cut falls at 8, before the trailing "1.2.3" that may still grow; passing 8 rules
    // that same cut out, leaving 0.
    EXPECT_EQ(safeCut("a 1.2 b 1.2.3", 0), 8u);
    EXPECT_EQ(safeCut("a 1.2 b 1.2.3", 8), 0u);
}

TEST(IpAddress, WordsAndNetworksAtTheirEdges) {
    const struct {
        const char* word;
        const char* first; // "" when refused
        const char* last;
    } cases[] = {
        {"1.2.3.0/24", "1.2.3.0", "1.2.3.255"},
        {"1.2.3.77/24", "1.2.3.0", "1.2.3.255"},
        {"1.2.3.4/32", "1.2.3.4", "1.2.3.4"},
        {"0.0.0.0/0", "0.0.0.0", "255.255.255.255"},
        {"2400:3200::/120", "2400:3200::", "2400:3200::ff"},
        {"::/0", "::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
        {"::1/128", "::1", "::1"},
        {"1.2.3.0/33", "", ""},
        {"::/129", "", ""},
        {"1.2.3.0/", "", ""},
        {"1.2.3/24", "", ""},
        {"1.2.3.0/2x", "", ""},
        {"2400::/1302340102", "", ""},
    };
    for (const auto& c : cases) {
        std::string why;
        const auto block = parseCidr(c.word, &why);
        if (!*c.first) {
            EXPECT_FALSE(block) << c.word;
            EXPECT_FALSE(why.empty()) << c.word;
            continue;
        }
        ASSERT_TRUE(block) << c.word << ": " << why;
        EXPECT_EQ(ipText({block->v6, block->first}), c.first) << c.word;
        EXPECT_EQ(ipText({block->v6, block->last}), c.last) << c.word;
    }
    EXPECT_EQ(parseCidr("::/0", nullptr)->size(), IpNumber(0)); // 2^128 does not fit
    EXPECT_EQ(parseCidr("0.0.0.0/0", nullptr)->size(), IpNumber(1) << 32);

    // parseIpAddress is stricter than the text search: no trailing space, brackets, zone or
    // leading zero is accepted.
    for (const char* bad : {"10.0.0.", ".1.2.3", "1.2.3.256", "010.0.0.1", "1.2.3.4 ", "1::2::3",
                            "[::1]", "fe80::1%eth0", ""})
        EXPECT_FALSE(parseIpAddress(bad)) << bad;
    EXPECT_EQ(networkText(*parseIpAddress("1.2.3.4"), 22), "1.2.0.0/22");
    EXPECT_EQ(networkText(*parseIpAddress("2400:3200::1"), 32), "2400:3200::/32");
}

TEST(AnswerRows, EachFormatQuotesAndEscapesItsOwnWay) {
    AnswerColumns columns;
    columns.network = "1.2.3.0/24";
    columns.country = "中国";
    columns.isp = "A, \"B\"";
    columns.owner = "tab\there\nline";
    columns.location = "back\\slash\x01";
    columns.source = "离线数据库";
    const std::string address = "1.2.3.4";
    const auto row = [&](RowFormat format) {
        return rowPrefix(format) + address + rowSuffix(format, columns);
    };
    EXPECT_EQ(rowHeader(RowFormat::Csv),
              "address,network,country,region,city,district,isp,owner,location,source\n");
    EXPECT_EQ(row(RowFormat::Csv),
              "1.2.3.4,1.2.3.0/24,中国,,,,\"A, \"\"B\"\"\",\"tab\there\nline\","
              "back\\slash\x01,离线数据库\n");
    EXPECT_EQ(
        row(RowFormat::Tsv),
        "1.2.3.4\t1.2.3.0/24\t中国\t\t\t\tA, \"B\"\ttab here line\tback\\slash\x01\t离线数据库\n");
    EXPECT_EQ(
        row(RowFormat::Json),
        "{\"address\":\"1.2.3.4\",\"network\":\"1.2.3.0/24\",\"country\":\"中国\",\"region\":\"\","
        "\"city\":\"\",\"district\":\"\",\"isp\":\"A, \\\"B\\\"\",\"owner\":\"tab\\there\\nline\","
        "\"location\":\"back\\\\slash\\u0001\",\"source\":\"离线数据库\"}\n");
    EXPECT_EQ(row(RowFormat::Text),
              "官方数据查询结果：\n查  询IP：1.2.3.4\n地理位置：back\\slash\x01\n");
    EXPECT_EQ(rowHeader(RowFormat::Json), "");
}

// The real database, when set-up has fetched it: IPv6 answers with their networks, and an IPv4
// address mapped into IPv6 answers as the IPv4 address does.
TEST(AnswerRows, RealDatabaseAnswersIpv6AndMappedIpv4) {
    // The path is built in at compile time; without the file the test is skipped, not failed.
    const QString path = QStringLiteral(ZORVELTA_IP_DB_FILE);
    if (!QFile::exists(path))
        GTEST_SKIP() << "no offline IP database at " << path.toStdString();
    const IpDatabase database(path);
    ASSERT_EQ(database.state(), IpDatabase::State::Ready) << database.problem().toStdString();
    ASSERT_TRUE(database.reader()->hasIpv6());
    DatabaseAnswers answers(*database.reader());
    const auto answer = [&](const char* text) {
        const IpAddress address = *parseIpAddress(text);
        const DatabaseAnswers::Answer found = answers.lookup(address);
        EXPECT_FALSE(found.damaged) << text;
        // Gives "network location", the network built from the address and the answer's
        // prefixLength.
        return networkText(address, found.prefixLength) + " " + found.columns->location;
    };
    EXPECT_EQ(answer("2400:3200::1"), "2400:3200::/32 浙江 阿里云");
    EXPECT_EQ(answer("2001:4860:4860::8888"), "2001:4860::/32 美国 Google LLC");
    const std::string v4 = answer("8.8.8.8");
    const std::string mapped = answer("::ffff:8.8.8.8");
    // Only the part after the first space is compared, because the mapped address writes its
    // network in IPv6 form.
    EXPECT_EQ(mapped.substr(mapped.find(' ')), v4.substr(v4.find(' ')));
    EXPECT_NE(v4.find("谷歌"), std::string::npos) << v4;
}
