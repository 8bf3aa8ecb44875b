// Back from a place to its networks, and counts of addresses by a column, over made files.
#include "app/text.h"
#include "cli/ip_find_summary.h"
#include "ip_data/network_finder.h"
#include "ip_data/record_matches.h"
#include "ipdb_writer.h"
#include "location_file_writers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Made {
    QTemporaryDir dir;
    LocationSet set;
    Made() {
        QqwryWriter qqwry;
        qqwry.add(ipv4(1, 2, 4, 0), ipv4(1, 2, 5, 127), toGbk(QStringLiteral("北京市")),
                  toGbk(QStringLiteral("联通")));
        qqwry.add(ipv4(1, 2, 6, 0), ipv4(1, 2, 6, 255), toGbk(QStringLiteral("北京市")),
                  toGbk(QStringLiteral("电信")));
        qqwry.add(ipv4(1, 2, 7, 0), ipv4(1, 2, 7, 255), toGbk(QStringLiteral("广东省广州市")),
                  toGbk(QStringLiteral("联通")));
        ZxWriter zx;
        zx.add(0x2400000000000000ull, "中国\t北京市", "联通");
        zx.add(0x2401000000000000ull, "日本", "");
        const QString v4 = dir.filePath(QStringLiteral("qqwry.dat"));
        const QString v6 = dir.filePath(QStringLiteral("ipv6wry.db"));
        for (const auto& [path, bytes] :
             {std::pair{v4, qqwry.build(toGbk(QStringLiteral("2024年01月17日IP数据")))},
              std::pair{v6, zx.build("20210511")}}) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QString problem;
        EXPECT_TRUE(set.open({v4, v6}, ByteSource::Access::Copy, &problem))
            << problem.toStdString();
    }
};

// The networks a search finds, as CIDR text; stopAfter ends it after so many.
std::vector<std::string> foundNetworks(const LocationSet& set, const QStringList& words,
                                       int stopAfter = -1) {
    NetworkFinder finder(set);
    std::vector<std::string> networks;
    QString damage;
    EXPECT_TRUE(finder.find(
        words,
        [&](const NetworkFinder::Found& found) {
            networks.push_back(networkText(found.first, found.prefixLength));
            return int(networks.size()) != stopAfter;
        },
        &damage))
        << damage.toStdString();
    EXPECT_TRUE(damage.isEmpty()) << damage.toStdString();
    return networks;
}

TEST(FindNetworks, EveryNetworkWhoseAnswerHoldsAllTheWordsAsCidrRows) {
    Made made;
    const struct {
        QStringList words;
        std::vector<std::string> networks;
    } cases[] = {
        // A range that is no CIDR block comes out as the blocks that make it up.
        {{QStringLiteral("北京"), QStringLiteral("联通")},
         {"1.2.4.0/24", "1.2.5.0/25", "2400::/16"}},
        {{QStringLiteral("联通")}, {"1.2.4.0/24", "1.2.5.0/25", "1.2.7.0/24", "2400::/16"}},
        {{QStringLiteral("广州")}, {"1.2.7.0/24"}},
        {{QStringLiteral("北京"), QStringLiteral("移动")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        EXPECT_EQ(foundNetworks(made.set, c.words), c.networks);
    }
    // As rows of a format, with the file that holds each.
    std::string tsv;
    uint64_t count = 0;
    QString damage;
    ASSERT_TRUE(writeFoundNetworks(
        made.set, {QStringLiteral("广州")}, RowFormat::Tsv,
        [&](std::string_view text) {
            tsv += text;
            return true;
        },
        &count, &damage));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(
        tsv, "address\tnetwork\tcountry\tregion\tcity\tdistrict\tisp\towner\tlocation\tsource\n"
             "1.2.7.0\t1.2.7.0/24\t中国\t广东省\t广州市\t\t联通\t\t广东省广州市 联通\tqqwry.dat\n");
}

// An IPDB file's answers: its fields, and the location composed of them, where a word may run
// from one field into the next.
struct MadeIpdb {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("small.ipdb"));
    MadeIpdb() {
        IpdbWriter writer;
        // country, region, city, district, owner, isp
        writer.add(IpdbWriter::V4(1, 0, 0, 0), 24, {"中国", "江苏", "南京", "玄武区", "", "电信"});
        writer.add(IpdbWriter::V4(1, 0, 1, 0), 24,
                   {"美国", "加利福尼亚州", "山景城", "", "谷歌", "谷歌"});
        writer.add(IpdbWriter::V4(1, 0, 2, 0), 24, {"中国", "江苏", "苏州", "", "", "联通"});
        writer.add(IpdbWriter::V4(1, 0, 3, 0), 24, {"纯真网络", "2026年09月16日IP数据"});
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(writer.build().bytes);
    }
};

TEST(FindNetworks, AWordMayRunAcrossTheFieldsOfTheComposedLocation) {
    MadeIpdb made;
    const struct {
        QStringList words;
        std::vector<std::string> networks;
    } cases[] = {
        // Region into city, city into district, the place into its carrier, country into
        // region: only the composed location holds these.
        {{QStringLiteral("苏南")}, {"1.0.0.0/24"}},
        {{QStringLiteral("京玄")}, {"1.0.0.0/24"}},
        {{QStringLiteral("区 电信")}, {"1.0.0.0/24"}},
        {{QStringLiteral("国加")}, {"1.0.1.0/24"}},
        {{QStringLiteral("苏"), QStringLiteral("城 谷")}, {}},
        {{QStringLiteral("江苏")}, {"1.0.0.0/24", "1.0.2.0/24"}},
        // Every character is in the record, but not in this order anywhere.
        {{QStringLiteral("南苏")}, {}},
        {{QStringLiteral("电信 江苏")}, {}},
        // The record of the file's version is no place.
        {{QStringLiteral("纯真")}, {}},
    };
    for (const ByteSource::Access access : {ByteSource::Access::Copy, ByteSource::Access::Pieces}) {
        LocationSet set;
        QString problem;
        ASSERT_TRUE(set.open({made.path}, access, &problem)) << problem.toStdString();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.words.join('|').toStdString());
            EXPECT_EQ(foundNetworks(set, c.words), c.networks);
        }
    }
}

// The look at raw bytes before a record is decoded may let through what does not match, never
// hold back what does.
TEST(FindNetworks, RawBytesRuleOutOnlyWordsNoJoiningOfThemHolds) {
    const struct {
        std::string_view bytes, word;
        bool mayHold;
    } cases[] = {
        {"中国\t江苏\t南京", "南京", true},
        {"中国\t江苏\t南京", "苏南", true},  // region into city
        {"中国\t江苏\t南京", "京 江", true}, // a space joins the place and the carrier
        {"中国\t江苏\t南京", "南苏", true},  // told apart only by decoding
        {"中国\t江苏\t南京", "苏州", false},
        {"中国\t江苏\t南京", "江苏\t", true},
        {"中国\t江苏\t南京", "Jiangsu", false},
        // Broken UTF-8 is U+FFFD in the composed location.
        {"\xE7\x8E\t南京", "\xEF\xBF\xBD南", true},
        {"中国", "\xEF\xBF\xBD", true},
        // Part of a character: not told.
        {"中国", "\xBD", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(piecesMayHold(c.bytes, c.word), c.mayHold) << c.bytes << " / " << c.word;
}

// Ids in the array's range and outside it (a damaged file's pointers), neighbours sharing a
// byte of marks, each kept apart.
TEST(FindNetworks, EachRecordKeepsItsOwnMatch) {
    const AnswerColumns a, b;
    const struct {
        uint64_t id;
        const AnswerColumns* columns;
    } records[] = {{100, &a}, {101, nullptr},  {102, &b},    {103, nullptr},        {104, &a},
                   {99, &b},  {1000, nullptr}, {5, nullptr}, {~uint64_t(0) - 1, &a}};
    for (const auto& [first, end] : {std::pair<uint64_t, uint64_t>{100, 105}, {0, 0}}) {
        RecordMatches matches(first, end);
        for (const auto& record : records) {
            const AnswerColumns* found = &a;
            EXPECT_FALSE(matches.find(record.id, &found)) << record.id;
            matches.insert(record.id, record.columns);
        }
        for (const auto& record : records) {
            const AnswerColumns* found = &a;
            EXPECT_TRUE(matches.find(record.id, &found)) << record.id;
            EXPECT_EQ(found, record.columns) << record.id;
        }
        const AnswerColumns* found = nullptr;
        EXPECT_FALSE(matches.find(106, &found));
        EXPECT_FALSE(matches.find(98, &found));
    }
}

TEST(FindNetworks, AWalkStoppedByItsVisitorIsNoDamage) {
    MadeIpdb made;
    LocationSet set;
    QString problem;
    ASSERT_TRUE(set.open({made.path}, ByteSource::Access::Copy, &problem));
    EXPECT_EQ(foundNetworks(set, {QStringLiteral("江苏")}, 1),
              std::vector<std::string>{"1.0.0.0/24"});
}

TEST(SummariseAddresses, CountsAddUpToTheAddressesGivenMostFirst) {
    Made made;
    DatabaseAnswers answers(made.set);
    AddressSummary summary(AddressSummary::Column::Isp);
    QString damage;
    // 1.2.4.0-1.2.7.255 (1024 addresses: 384 联通 in Beijing, 256 电信, 256 联通 in Guangzhou,
    // 128 in no range), one IPv6 address, and text with three more addresses.
    ASSERT_TRUE(summariseBlocks(
        answers,
        {{false, ipv4(1, 2, 4, 0), ipv4(1, 2, 7, 255)},
         {true, IpNumber(0x2400000000000000ull) << 64, IpNumber(0x2400000000000000ull) << 64}},
        summary, [] { return true; }, &damage));
    ASSERT_TRUE(
        summariseText(answers, "from 1.2.6.1 and 1.2.6.2 to 2401::1 at noon", summary, &damage));
    EXPECT_EQ(summary.total(), 1024u + 1 + 3);
    EXPECT_EQ(summary.text(RowFormat::Tsv), "count\tshare\tisp\n"
                                            "641\t62.35%\t联通\n"
                                            "258\t25.10%\t电信\n"
                                            "129\t12.55%\t（未知）\n");
    AddressSummary none(AddressSummary::Column::Country);
    EXPECT_EQ(none.text(RowFormat::Csv), "count,share,country\n");
    AddressSummary::Column column;
    EXPECT_TRUE(AddressSummary::columnNamed(QStringLiteral("asn"), &column));
    EXPECT_EQ(column, AddressSummary::Column::Asn);
    EXPECT_FALSE(AddressSummary::columnNamed(QStringLiteral("owner"), &column));
}

} // namespace
