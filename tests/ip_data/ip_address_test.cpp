/*
 * Checks the address and answer layer. findAddresses picks addresses out of any text with their
 * offsets, and safeCut lets a stream be searched block by block without splitting one. parseCidr
 * and parseIpAddress turn words into blocks and addresses, and rowPrefix, rowSuffix, rowHeader,
 * spreadsheetText and TableText turn an answer's columns into CSV, TSV, JSON or text rows.
 * DatabaseAnswers.lookup is tested over an IPDB image written to a temporary directory, where
 * special networks fill in for absent or empty records, and over the real database only when it is
 * present.
 */
#include "ip_data/address_finder.h"
#include "ip_data/answer_rows.h"
#include "ip_data/ip_address.h"
#include "ip_data/ip_database.h"
#include "ip_data/special_networks.h"
#include "ip_data/table_text.h"
#include "ipdb_writer.h"
#include "real_ip_database.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The addresses found in text, as their canonical texts, each with the text it was found as.
std::vector<std::string> found(std::string_view text) {
    std::vector<std::string> list;
    findAddresses(text, [&](const FoundAddress& f) {
        // The match is read back from the original text by offset and length; when it differs from
        // ipText's canonical form, both are kept joined by '=', as in the upper-case 2001:DB8 case
        // below.
        const std::string seen(text.substr(f.offset, f.length));
        const std::string canonical = ipText(f.address);
        list.push_back(seen == canonical ? seen : seen + "=" + canonical);
    });
    return list;
}

} // namespace

TEST(AddressFinder, FindsAddressesInAnyTextAndNothingThatOnlyLooksLikeOne) {
    // Each text with the addresses expected in order; an empty list means text that only looks
    // like addresses (five-part versions, dates, octets over 255 or with a leading zero, C++
    // scopes, MAC addresses) and must give none.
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
    // The length 19 keeps the embedded NUL in the string, where a C string would end; the NUL must
    // not hide the second address.
    const std::string withNul("x 1.1.1.1\0 2.2.2.2 y", 19);
    EXPECT_EQ(found(withNul), (std::vector<std::string>{"1.1.1.1", "2.2.2.2"}));
}

// A stream cut into blocks at safeCut finds what the whole text holds, also where nothing near
// a block's end may be cut at: an address glued to the end of a long word is carried whole.
TEST(AddressFinder, ABlockCutWhereSafeSplitsNoAddress) {
    // Each of the 300 repetitions holds one IPv4 and one IPv6 address, 600 in all, as checked
    // below.
    std::string spaced;
    for (int i = 0; i < 300; ++i)
        spaced += "a 10.0." + std::to_string(i % 256) + ".1 b 2001:db8::" + std::to_string(i) + " ";
    // Words of 97 to 136 'x' with an address right after, so a block's end often lands inside a
    // word and the whole word must be carried forward.
    std::string glued;
    for (int i = 0; i < 40; ++i)
        glued += std::string(size_t(97 + i), 'x') + "199.1.2." + std::to_string(i) + "y ";
    for (const std::string& text : {spaced, glued}) {
        // Sizes from 7, shorter than any address in these texts, to 333, longer than any glued
        // word.
        for (size_t size : {7u, 50u, 64u, 333u}) {
            std::vector<std::string> streamed;
            std::string carried;
            for (size_t at = 0; at < text.size(); at += size) {
                // What was left uncut from the previous block goes in front of the next slice, so
                // a block grows until safeCut finds a place to cut.
                const std::string block = carried + text.substr(at, size);
                // The last block is searched whole; any other is cut where safeCut allows, given
                // how many leading bytes were carried, and only the part before the cut is
                // searched now.
                const size_t cut =
                    at + size >= text.size() ? block.size() : safeCut(block, carried.size());
                for (const std::string& a : found(std::string_view(block).substr(0, cut)))
                    streamed.push_back(a);
                // The rest after the cut is carried into the next block; a cut of 0 carries the
                // whole block.
                carried = block.substr(cut);
            }
            // Streaming must find the same list, in the same order, as one pass over the whole
            // text.
            EXPECT_EQ(streamed, found(text))
                << "blocks of " << size << " of " << text.substr(0, 20);
        }
    }
    EXPECT_EQ(found(spaced).size(), 600u);
    EXPECT_EQ(found(glued).size(), 40u);
    // Nowhere to cut: the whole block waits, however long.
    EXPECT_EQ(safeCut(std::string(100000, 'x') + "1.2.3"), 0u);
    // With 0 carried, the cut falls at 8, just before the unfinished "1.2.3"; told the first 8
    // bytes are carried, the same text gives no later cut and returns 0.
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
    // An IPv4 /0 holds 2^32 addresses, which does fit.
    EXPECT_EQ(parseCidr("0.0.0.0/0", nullptr)->size(), IpNumber(1) << 32);

    // Refused as whole addresses: a trailing dot or space, a leading dot, an octet over 255 or
    // with a leading zero, two '::', brackets and a zone index, though findAddresses above finds
    // fe80::1 inside fe80::1%eth0.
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
    // A whole row is rowPrefix, the address, then rowSuffix; isp, owner and location hold a comma,
    // quotes, a tab, a newline, a backslash and a control byte to test each format's escaping.
    const auto row = [&](RowFormat format) {
        return rowPrefix(format) + address + rowSuffix(format, columns);
    };
    EXPECT_EQ(rowHeader(RowFormat::Csv),
              "address,network,country,region,city,district,isp,owner,location,source\n");
    // CSV quotes cells holding commas, quotes or newlines and doubles inner quotes, and leaves the
    // backslash and control byte as they are.
    EXPECT_EQ(row(RowFormat::Csv),
              "1.2.3.4,1.2.3.0/24,中国,,,,\"A, \"\"B\"\"\",\"tab\there\nline\","
              "back\\slash\x01,离线数据库\n");
    // TSV has no quoting: the tab and newline in owner become spaces so the row keeps its ten
    // columns.
    EXPECT_EQ(
        row(RowFormat::Tsv),
        "1.2.3.4\t1.2.3.0/24\t中国\t\t\t\tA, \"B\"\ttab here line\tback\\slash\x01\t离线数据库\n");
    EXPECT_EQ(
        row(RowFormat::Json),
        "{\"address\":\"1.2.3.4\",\"network\":\"1.2.3.0/24\",\"country\":\"中国\",\"region\":\"\","
        "\"city\":\"\",\"district\":\"\",\"isp\":\"A, \\\"B\\\"\",\"owner\":\"tab\\there\\nline\","
        "\"location\":\"back\\\\slash\\u0001\",\"source\":\"离线数据库\"}\n");
    // The text format shows only the address and the location, under fixed labels.
    EXPECT_EQ(row(RowFormat::Text),
              "官方数据查询结果：\n查  询IP：1.2.3.4\n地理位置：back\\slash\x01\n");
    // JSON has no header line, since each object names its own fields.
    EXPECT_EQ(rowHeader(RowFormat::Json), "");
}

// A cell that a spreadsheet program would run as a formula is written as text in CSV and in
// exported tables (TSV too); the program's own columns, and TSV and JSON for scripts, as they are.
TEST(AnswerRows, FormulasFromOutsideAreWrittenAsText) {
    // Cells starting with =, @, +, - or a tab or carriage return get a leading apostrophe; an '='
    // later in the cell, or an empty cell, is left alone.
    const struct {
        const char* cell;
        const char* safe;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"点我\")", "'=HYPERLINK(\"http://x\",\"点我\")"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"\t=1", "'\t=1"},
        {"\r=1", "'\r=1"},
        {"北京 电信", "北京 电信"},
        {"a=b-c", "a=b-c"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spreadsheetText(c.cell), c.safe) << c.cell;
    }
    AnswerColumns columns;
    columns.network = "1.2.3.0/24";
    columns.owner = "@SUM(1)";
    columns.location = "=1+1";
    columns.source = "-本地";
    // CSV guards owner and location but writes source, the program's own column, unchanged; TSV
    // rows guard nothing.
    EXPECT_EQ(rowSuffix(RowFormat::Csv, columns), ",1.2.3.0/24,,,,,,'@SUM(1),'=1+1,-本地\n");
    EXPECT_EQ(rowSuffix(RowFormat::Tsv, columns), "\t1.2.3.0/24\t\t\t\t\t\t@SUM(1)\t=1+1\t-本地\n");
    // The exported TSV table guards owner and location as CSV does; the trailing 3 is the last
    // argument given to add.
    TableText tsv(RowFormat::Tsv, true);
    tsv.add("1.2.3.4", columns, 3);
    EXPECT_TRUE(
        tsv.bytes().endsWith("\n1.2.3.4\t1.2.3.0/24\t\t\t\t\t\t'@SUM(1)\t'=1+1\t-本地\t3\n"))
        << tsv.bytes().toStdString();
}

// Where the database has nothing to say (no record, an empty one, its version record), an
// address of a special network answers with its name; a real record of the database wins. The
// block an answer is good for stops at the special networks' edges.
TEST(AnswerRows, SpecialNetworksAnswerWhereTheDatabaseHasNothing) {
    IpdbWriter writer;
    writer.add(IpdbWriter::V4(10, 0, 0, 0), 8, {"局域网", "", "", "", "", "对方和您在同一内部网"});
    writer.add(IpdbWriter::V4(126, 0, 0, 0), 7, {});
    writer.add(IpdbWriter::V4(255, 255, 255, 0), 24, {"纯真网络", "2026年09月16日IP数据"});
    writer.add(IpdbWriter::V4(8, 8, 8, 0), 24, {"美国", "", "", "", "", "谷歌"});
    QTemporaryDir dir;
    QFile file(dir.filePath("special.ipdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writer.build().bytes);
    // Closed so the written bytes reach the file before IpDatabase opens it.
    file.close();
    const IpDatabase database(file.fileName());
    ASSERT_EQ(database.state(), IpDatabase::State::Ready) << database.problem().toStdString();
    DatabaseAnswers answers(*database.reader());
    const struct {
        const char* address;
        const char* network;
        const char* location;
        std::string_view source;
    } cases[] = {
        {"0.0.0.0", "0.0.0.0/32", "未指定地址", kSpecialSource},
        {"0.0.0.1", "0.0.0.0/8", "保留地址", kSpecialSource},
        {"127.0.0.1", "127.0.0.0/8", "本机地址", kSpecialSource},
        {"126.255.255.255", "126.0.0.0/7", "", kDatabaseSource},
        {"10.1.2.3", "10.0.0.0/8", "局域网 对方和您在同一内部网", kDatabaseSource},
        {"192.168.1.1", "192.168.0.0/16", "局域网", kSpecialSource},
        {"192.0.2.7", "192.0.2.0/24", "文档示例", kSpecialSource},
        {"169.254.9.9", "169.254.0.0/16", "链路本地", kSpecialSource},
        {"239.1.2.3", "224.0.0.0/4", "组播", kSpecialSource},
        {"255.255.255.255", "255.255.255.255/32", "广播地址", kSpecialSource},
        {"255.255.255.1", "240.0.0.0/4", "保留地址", kSpecialSource}, // not the version record
        {"2400:3200::1", "", "", kDatabaseSource},
        {"8.8.8.8", "8.8.8.0/24", "美国 谷歌", kDatabaseSource},
        {"::", "::/128", "未指定地址", kSpecialSource},
        {"::1", "::1/128", "本机地址", kSpecialSource},
        {"::ffff:127.0.0.2", "::ffff:127.0.0.0/104", "本机地址", kSpecialSource},
        {"fe80::1", "fe80::/10", "链路本地", kSpecialSource},
        {"fd00::5", "fc00::/7", "局域网", kSpecialSource},
        {"ff02::1", "ff00::/8", "组播", kSpecialSource},
        {"2001:db8::1", "2001:db8::/32", "文档示例", kSpecialSource},
    };
    for (const auto& c : cases) {
        const IpAddress address = *parseIpAddress(c.address);
        const DatabaseAnswers::Answer answer = answers.lookup(address);
        ASSERT_FALSE(answer.damaged) << c.address;
        EXPECT_EQ(answer.columns->location, c.location) << c.address;
        EXPECT_EQ(answer.columns->source, c.source) << c.address;
        // The network is checked only for special answers; for database rows the table's network
        // column is not compared.
        if (answer.columns->source == kSpecialSource) {
            EXPECT_EQ(networkText(address, answer.networkPrefixLength), c.network) << c.address;
        }
        // Every address of the block the answer is said to hold for answers the same.
        const int hostBits = (address.v6 ? 128 : 32) - answer.sameAnswerLength;
        // A prefix of 0 on IPv6 means 128 host bits, where shifting 1 by 128 would be undefined,
        // so the mask is taken as all ones.
        const IpNumber mask = hostBits >= 128 ? ~IpNumber(0) : (IpNumber(1) << hostBits) - 1;
        // The block's first and last addresses, with host bits cleared and set, must give the same
        // location as the address itself.
        for (const IpNumber edge : {address.number & ~mask, address.number | mask}) {
            const DatabaseAnswers::Answer other = answers.lookup({address.v6, edge});
            EXPECT_EQ(other.columns->location, c.location)
                << c.address << " and " << ipText({address.v6, edge});
        }
    }
}

// The real database, when set-up has fetched it: IPv6 answers with their networks, and an IPv4
// address mapped into IPv6 answers as the IPv4 address does.
TEST(AnswerRows, RealDatabaseAnswersIpv6AndMappedIpv4) {
    // The test is skipped when the real database is not there.
    SKIP_WITHOUT_REAL_IP_DATABASE()
    const QString path = realIpDatabasePath();
    const IpDatabase database(path);
    ASSERT_EQ(database.state(), IpDatabase::State::Ready) << database.problem().toStdString();
    ASSERT_TRUE(database.reader()->hasIpv6());
    DatabaseAnswers answers(*database.reader());
    const auto answer = [&](const char* text) {
        const IpAddress address = *parseIpAddress(text);
        const DatabaseAnswers::Answer found = answers.lookup(address);
        EXPECT_FALSE(found.damaged) << text;
        // Each answer reads as its same-answer block and location, like "2400:3200::/32 浙江 阿里云".
        return networkText(address, found.sameAnswerLength) + " " + found.columns->location;
    };
    EXPECT_EQ(answer("2400:3200::1"), "2400:3200::/32 浙江 阿里云");
    EXPECT_EQ(answer("2001:4860:4860::8888"), "2001:4860::/32 美国 Google LLC");
    const std::string v4 = answer("8.8.8.8");
    const std::string mapped = answer("::ffff:8.8.8.8");
    // Only the text from the first space is compared, since the mapped form's block is written as
    // an IPv6 network.
    EXPECT_EQ(mapped.substr(mapped.find(' ')), v4.substr(v4.find(' ')));
    // The IPv4 answer must name 谷歌, which rules out two equally empty answers matching.
    EXPECT_NE(v4.find("谷歌"), std::string::npos) << v4;
}
