// The user's corrections file: what it reads, what it names and skips, and how its networks
// answer over a database made here.
#include "app/text.h"
#include "ip_data/answer_rows.h"
#include "ip_data/ip_corrections.h"
#include "ipdb_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr IpNumber kMapped = IpNumber(0xffff) << 32;

std::string written(const IpCorrections& corrections) {
    std::string text;
    for (const IpCorrections::Entry& e : corrections.entries())
        text += std::to_string(e.line) + " " + e.network + " " + e.location + "\n";
    return text;
}

std::string problems(const IpCorrections& corrections) {
    std::string text;
    for (const IpCorrections::Problem& p : corrections.problems())
        text += std::to_string(p.line) + " " + p.reason.toStdString() + "\n";
    return text;
}

} // namespace

TEST(IpCorrections, ReadsNetworksAndNamesEachBadLineByItsNumber) {
    const std::string text = "\xEF\xBB\xBF# 公司的网段\r\n"     // 1
                             "10.0.0.0/8\t公司内网\r\n"         // 2
                             "\r\n"                             // 3
                             "  192.168.1.7 \t 家里 路由器  \n" // 4: spaces around
                             "2400:3200::/32\t浙江 某云\n"      // 5
                             "172.16.5.9/16\t主机位不算\n"      // 6: host bits dropped
                             "1.2.3.4.5\t不是地址\n"            // 7
                             "1.2.3.0/33\t前缀太长\n"           // 8
                             "8.8.8.8\n"                        // 9: no location
                             "\t# 缩进的注释\n"                 // 10
                             "9.9.9.9\t\xff\xfe\n"              // 11: not UTF-8
                             "10.0.0.0/8\t公司内网（新）\n"     // 12: line 2 again
                             "::ffff:5.6.7.8 映射的 IPv4\n"     // 13: a space for a tab
                             "::/0\t其余的 IPv6";               // 14: no line end
    const IpCorrections corrections = IpCorrections::parse(text);
    // In address order (IPv4 mapped into IPv6), wider networks first.
    EXPECT_EQ(written(corrections), "14 ::/0 其余的 IPv6\n"
                                    "13 ::ffff:5.6.7.8/128 映射的 IPv4\n"
                                    "12 10.0.0.0/8 公司内网（新）\n"
                                    "6 172.16.0.0/16 主机位不算\n"
                                    "4 192.168.1.7/32 家里 路由器\n"
                                    "5 2400:3200::/32 浙江 某云\n");
    EXPECT_EQ(problems(corrections),
              "2 与第 12 行是同一网段，以第 12 行为准\n"
              "7 “1.2.3.4.5”不是 IP 地址或网段，已跳过\n"
              "8 “1.2.3.0/33”不是网段（写作 1.2.3.0/24 或 2400:3200::/120），已跳过\n"
              "9 “8.8.8.8”后面缺少地理位置（用制表符隔开），已跳过\n"
              "11 既不是 UTF-8 也不是 GBK 文本，已跳过\n");
    EXPECT_TRUE(IpCorrections::parse("").empty());
    EXPECT_TRUE(IpCorrections::parse("# 只有注释\n\n").problems().empty());
}

// A correction answers for every address of its network, over any database network there;
// the longest prefix among corrections wins; each answer says how far the same answer goes.
TEST(IpCorrections, LongestPrefixWinsOverTheDatabaseWhateverItsNetwork) {
    constexpr auto A = IpdbWriter::V4;
    IpdbWriter writer;
    writer.add(A(10, 0, 0, 0), 8, {"中国", "北京", "北京", "", "", "电信"});
    // More specific than the correction laid over it.
    writer.add(A(20, 1, 2, 0), 30, {"中国", "上海", "上海", "", "", "联通"});
    const IpdbWriter::Image image = writer.build();
    QString damage;
    const auto reader = IpdbReader::open(reinterpret_cast<const unsigned char*>(image.bytes.data()),
                                         uint64_t(image.bytes.size()), &damage);
    ASSERT_TRUE(reader) << damage.toStdString();
    const IpCorrections corrections = IpCorrections::parse("10.5.0.0/16\t更正甲\n"
                                                           "10.5.7.0/24\t更正乙\n"
                                                           "10.5.7.9\t更正丙\n"
                                                           "20.1.0.0/16\t更正丁\n"
                                                           "2400:3200::/32\t更正戊\n");
    ASSERT_TRUE(corrections.problems().empty()) << problems(corrections);
    DatabaseAnswers answers(*reader, &corrections);
    DatabaseAnswers plain(*reader);

    const struct {
        const char* address;
        const char* location;
        const char* source;
        const char* network; // the answering network
        const char* block;   // the aligned block of one answer around the address
    } cases[] = {
        {"10.4.255.255", "北京 电信", "离线数据库", "10.0.0.0/8", "10.4.0.0/16"},
        {"10.5.0.0", "更正甲", "本地更正", "10.5.0.0/16", "10.5.0.0/22"},
        {"10.5.6.255", "更正甲", "本地更正", "10.5.0.0/16", "10.5.6.0/24"},
        {"10.5.7.8", "更正乙", "本地更正", "10.5.7.0/24", "10.5.7.8/32"},
        {"10.5.7.9", "更正丙", "本地更正", "10.5.7.9/32", "10.5.7.9/32"},
        {"10.5.7.10", "更正乙", "本地更正", "10.5.7.0/24", "10.5.7.10/31"},
        {"10.5.8.0", "更正甲", "本地更正", "10.5.0.0/16", "10.5.8.0/21"},
        {"10.6.0.0", "北京 电信", "离线数据库", "10.0.0.0/8", "10.6.0.0/15"},
        {"20.1.2.1", "更正丁", "本地更正", "20.1.0.0/16", "20.1.0.0/16"},
        {"20.2.0.0", "", "离线数据库", "20.2.0.0/15", "20.2.0.0/15"},
        {"::ffff:10.5.7.9", "更正丙", "本地更正", "::ffff:10.5.7.9/128", "::ffff:10.5.7.9/128"},
        {"2400:3200::1", "更正戊", "本地更正", "2400:3200::/32", "2400:3200::/32"},
    };
    for (const auto& c : cases) {
        const IpAddress address = *parseIpAddress(c.address);
        const DatabaseAnswers::Answer answer = answers.lookup(address);
        ASSERT_FALSE(answer.damaged) << c.address;
        EXPECT_EQ(answer.columns->location, c.location) << c.address;
        EXPECT_EQ(answer.columns->source, c.source) << c.address;
        EXPECT_EQ(answer.correction != nullptr, std::string(c.source) == "本地更正") << c.address;
        EXPECT_EQ(networkText(address, answer.networkPrefixLength), c.network) << c.address;
        EXPECT_EQ(networkText(address, answer.sameAnswerLength), c.block) << c.address;
    }
    // Without corrections, the database alone.
    EXPECT_EQ(plain.lookup(*parseIpAddress("10.5.7.9")).columns->location, "北京 电信");
    EXPECT_EQ(plain.lookup(*parseIpAddress("10.5.7.9")).sameAnswerLength, 8);
}

// An IPv4 address and the same address mapped into IPv6 are found in two different ways; both
// must give the same correction and the same block, at the edges of every network too. The
// table mixes nested IPv4 networks with IPv6 ones over or around the mapped space.
TEST(IpCorrections, Ipv4AnswersAsItsMappedIpv6Form) {
    std::mt19937 random(26);
    std::string table = "::/0\t全部\n::ffff:0:0/97\t前半\n::fffe:0:0/96\t之下\n"
                        "::1:0:0:0/96\t之上\n0.0.0.0/1\t零起\n255.255.255.255\t最末\n";
    std::vector<uint32_t> probes = {0, 1, 0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff};
    for (int i = 0; i < 400; ++i) {
        const int prefix = int(random() % 33);
        const uint32_t first = prefix == 0 ? 0 : uint32_t(random()) & ~uint32_t(0) << (32 - prefix);
        const uint32_t last = first | (prefix == 32 ? 0 : ~uint32_t(0) >> prefix);
        table += ipText(IpAddress::fromV4(first)) + "/" + std::to_string(prefix) + "\t第" +
                 std::to_string(i) + "\n";
        for (const uint32_t at :
             {first - 1, first, first + 1, last - 1, last, last + 1, uint32_t(random())})
            probes.push_back(at);
    }
    const IpCorrections corrections = IpCorrections::parse(table);
    for (const uint32_t at : probes) {
        const IpCorrections::Match v4 = corrections.find(IpAddress::fromV4(at));
        const IpCorrections::Match mapped = corrections.find({true, kMapped | at});
        const std::string shown = ipText(IpAddress::fromV4(at));
        EXPECT_EQ(v4.entry, mapped.entry) << shown;
        EXPECT_EQ(v4.hostBits, std::min(mapped.hostBits, 32)) << shown;
    }
}

// A file that is not there says nothing; one that cannot be a corrections table is named and
// gives none, and a table saved as GBK reads as well as UTF-8, line by line: one GBK line in a
// UTF-8 file leaves the others as written, and a line that is neither is named.
TEST(IpCorrections, MissingFileIsSilenceAndAnUnusableOneIsNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString huge = write("huge.tsv", "1.2.3.4\t很大\n");
    ASSERT_TRUE(QFile::resize(huge, IpCorrections::kMaxFileBytes + 1));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.tsv"));
    const struct {
        QString path;
        const char* problem; // "" when nothing is said
        const char* entries;
    } cases[] = {
        {dir.filePath("none.tsv"), "", ""},
        {QString(), "", ""},
        {write("gbk.tsv", toGbk(QStringLiteral("1.2.3.0/24\t广东广州\n"))), "",
         "1 1.2.3.0/24 广东广州\n"},
        {write("mixed.tsv", "1.2.3.0/24\t广东深圳\n5.6.7.8\t" + toGbk(QStringLiteral("广州")) +
                                "\n9.9.9.9\tbad\xff\n"),
         "3 既不是 UTF-8 也不是 GBK 文本，已跳过\n", "1 1.2.3.0/24 广东深圳\n2 5.6.7.8/32 广州\n"},
        {write("binary.tsv", QByteArray("1.2.3.4\t\0\x01\x02", 11)), "0 不是文本文件\n", ""},
        {huge, "0 文件太大（超过 16 MB），不像是更正表\n", ""},
        {dir.filePath("folder.tsv"), "0 不是普通文件\n", ""},
    };
    for (const auto& c : cases) {
        const IpCorrections corrections = IpCorrections::load(c.path);
        EXPECT_EQ(problems(corrections), c.problem) << c.path.toStdString();
        EXPECT_EQ(written(corrections), c.entries) << c.path.toStdString();
    }
}
