#include "ip_data/ip_database.h"
#include "ip_data/ipdb_reader.h"
#include "ipdb_writer.h"
#include "real_ip_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using V4 = uint32_t;
constexpr auto A = IpdbWriter::V4;

// A handful of networks with neighbours left empty between them.
IpdbWriter smallDatabase() {
    IpdbWriter writer;
    writer.add(A(1, 0, 0, 0), 24, {"澳大利亚", "", "", "", "", "APNIC", "AU", "OC"});
    writer.add(A(1, 0, 1, 0), 24, {"中国", "福建", "福州", "", "", "电信", "CN", "AS"});
    writer.add(A(8, 8, 8, 0), 24, {"美国", "加利福尼亚州", "", "", "", "谷歌", "US", "NA"});
    writer.add(A(183, 62, 0, 0), 16, {"中国", "广东", "广州", "", "", "电信", "CN", "AS"});
    writer.add(A(255, 255, 255, 255), 32, {"保留地址"});
    return writer;
}

// The bytes copied into a block of exactly their size, so that AddressSanitizer sees any read
// past the end.
struct ExactBytes {
    std::unique_ptr<unsigned char[]> data;
    uint64_t size;
    explicit ExactBytes(const QByteArray& bytes)
        : data(new unsigned char[size_t(bytes.size()) + (bytes.isEmpty() ? 1 : 0)]),
          size(uint64_t(bytes.size())) {
        std::copy(bytes.begin(), bytes.end(), data.get());
    }
};

std::string country(const IpdbReader::Lookup& found) {
    return found.status == IpdbReader::Status::Found ? std::string(found.values.at(0))
                                                     : std::string("-");
}

} // namespace

TEST(IpdbReader, FindsTheRecordOfEveryAddressUpToTheEdgesOfItsNetwork) {
    const struct {
        V4 address;
        const char* country; // "-" for no record
    } cases[] = {
        {A(0, 255, 255, 255), "-"},
        {A(1, 0, 0, 0), "澳大利亚"},
        {A(1, 0, 0, 255), "澳大利亚"},
        {A(1, 0, 1, 0), "中国"},
        {A(1, 0, 1, 255), "中国"},
        {A(1, 0, 2, 0), "-"},
        {A(8, 8, 7, 255), "-"},
        {A(8, 8, 8, 8), "美国"},
        {A(183, 61, 255, 255), "-"},
        {A(183, 62, 0, 0), "中国"},
        {A(183, 62, 57, 1), "中国"},
        {A(183, 62, 255, 255), "中国"},
        {A(183, 63, 0, 0), "-"},
        {A(255, 255, 255, 254), "-"},
        {A(255, 255, 255, 255), "保留地址"},
        {A(0, 0, 0, 0), "-"},
    };
    for (const bool ipv6Tree : {true, false}) {
        const IpdbWriter::Image image = smallDatabase().build(ipv6Tree);
        ExactBytes bytes(image.bytes);
        QString damage;
        const std::optional<IpdbReader> reader =
            IpdbReader::open(bytes.data.get(), bytes.size, &damage);
        ASSERT_TRUE(reader) << damage.toStdString();
        EXPECT_EQ(reader->fieldNames(), IpdbWriter::standardFields());
        EXPECT_EQ(reader->buildTime(), 1789565555);
        for (const auto& c : cases)
            EXPECT_EQ(country(reader->lookupV4(c.address)), c.country)
                << "ipv6 tree " << ipv6Tree << ", address " << std::hex << c.address;

        const IpdbReader::Lookup guangzhou = reader->lookupV4(A(183, 62, 57, 1));
        const std::vector<std::string_view> expected{"中国", "广东", "广州", "",
                                                     "",     "电信", "CN",   "AS"};
        EXPECT_EQ(guangzhou.values, expected);
        // A record with fewer values than fields is padded by the writer, not by the reader.
        EXPECT_EQ(reader->lookupV4(A(255, 255, 255, 255)).values.size(), 8u);
    }
}

TEST(IpdbReader, ReadsTheCnLanguageWhereverItStandsInTheRecord) {
    IpdbWriter writer({"country_name", "city_name"});
    writer.add(A(10, 0, 0, 0), 8, {"Japan", "Tokyo", "日本", "东京"});
    IpdbWriter::Image image = writer.build();
    QByteArray json = image.bytes.mid(4, image.bodyOffset - 4);
    json.replace("{\"CN\":0}", "{\"EN\":0,\"CN\":2}");
    ExactBytes bytes(image.withHeader(json));
    const auto reader = IpdbReader::open(bytes.data.get(), bytes.size, nullptr);
    ASSERT_TRUE(reader);
    const std::vector<std::string_view> expected{"日本", "东京"};
    EXPECT_EQ(reader->lookupV4(A(10, 1, 2, 3)).values, expected);
}

// Each damage is told apart from a good file, in words, and nothing is read out of bounds.
TEST(IpdbReader, DamagedFilesGiveAClearReasonNeverACrashOrAHang) {
    const IpdbWriter::Image good = smallDatabase().build();
    const QByteArray json = good.bytes.mid(4, good.bodyOffset - 4);
    auto header = [&](const char* from, const char* to) {
        return good.withHeader(QByteArray(json).replace(from, to));
    };

    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } openFailures[] = {
        {"empty file", {}, "文件不完整，没有头部"},
        {"truncated length", good.bytes.left(3), "文件不完整，没有头部"},
        {"truncated header", good.bytes.left(40), "文件不完整，头部被截断"},
        {"bad JSON", good.withHeader("{\"node_count\": 3,"), "头部不是有效的 JSON"},
        {"JSON not an object", good.withHeader("[1,2]"), "头部不是有效的 JSON"},
        {"no node count", header("\"node_count\"", "\"nodes\""), "头部缺少节点数"},
        {"node count not whole", header("\"node_count\":", "\"node_count\":0.5,\"x\":"),
         "头部缺少节点数"},
        {"no fields", header("\"fields\"", "\"field\""), "头部缺少字段表"},
        {"no languages", header("\"languages\"", "\"language\""), "头部缺少语言表"},
        {"no address type", header("\"ip_version\":3", "\"ip_version\":4"), "头部缺少地址类型"},
        {"tree cut short", good.bytes.left(good.bodyOffset + 8 * good.nodeCount - 1),
         "文件不完整，节点树被截断"},
        {"node count past the end", header("\"node_count\":", "\"node_count\":99999999,\"x\":"),
         "文件不完整，节点树被截断"},
    };
    for (const auto& c : openFailures) {
        ExactBytes bytes(c.bytes);
        QString damage;
        EXPECT_FALSE(IpdbReader::open(bytes.data.get(), bytes.size, &damage)) << c.name;
        EXPECT_EQ(damage, QString::fromUtf8(c.reason)) << c.name;
    }

    // Damage that only a lookup walks into. 183.62.57.1 goes to the right of the IPv4 root
    // (first bit 1); 1.0.0.1 to the left.
    IpdbWriter::Image outside = good;
    outside.setChild(good.v4Root, 1, 0xFFFFFFF0u);
    // A node that leads back to itself whichever bit comes: at the top of the IPv4 tree, and
    // ten steps down the way to 183.62.57.1.
    IpdbWriter::Image cycleAtTop = good;
    cycleAtTop.setChild(good.v4Root, 0, good.v4Root);
    cycleAtTop.setChild(good.v4Root, 1, good.v4Root);
    IpdbWriter::Image cycleBelow = good;
    const uint32_t deep = good.nodeAt(A(183, 62, 57, 1), 10);
    cycleBelow.setChild(deep, 0, deep);
    cycleBelow.setChild(deep, 1, deep);
    // Guangzhou's record with its tabs blanked out: one value where eight are expected.
    IpdbWriter::Image shortRecord = good;
    const qsizetype record = good.bytes.indexOf("中国\t广东");
    const int recordLength = uchar(good.bytes[record - 2]) << 8 | uchar(good.bytes[record - 1]);
    for (qsizetype i = record; i < record + recordLength; ++i)
        if (shortRecord.bytes[i] == '\t')
            shortRecord.bytes[i] = ' ';
    // The last record (255.255.255.255) runs past the end of the file.
    const QByteArray pastTheEnd = good.bytes.left(good.bytes.size() - 2);
    IpdbWriter::Image longLength = good;
    longLength.bytes[record - 2] = char(0xFF);

    const struct {
        const char* name;
        QByteArray bytes;
        V4 address;
        const char* reason;
    } lookupFailures[] = {
        {"node outside the file", outside.bytes, A(183, 62, 57, 1), "节点指向文件之外"},
        {"cycle at the top", cycleAtTop.bytes, A(183, 62, 57, 1), "节点树有环或过深"},
        {"cycle below", cycleBelow.bytes, A(183, 62, 57, 1), "节点树有环或过深"},
        {"record with too few values", shortRecord.bytes, A(183, 62, 57, 1), "记录的字段不全"},
        {"record past the end", pastTheEnd, A(255, 255, 255, 255), "记录超出文件末尾"},
        {"record length past the end", longLength.bytes, A(183, 62, 57, 1), "记录超出文件末尾"},
    };
    for (const auto& c : lookupFailures) {
        ExactBytes bytes(c.bytes);
        const auto reader = IpdbReader::open(bytes.data.get(), bytes.size, nullptr);
        ASSERT_TRUE(reader) << c.name;
        const IpdbReader::Lookup found = reader->lookupV4(c.address);
        EXPECT_EQ(found.status, IpdbReader::Status::Damaged) << c.name;
        EXPECT_EQ(found.damage, QString::fromUtf8(c.reason)) << c.name;
        EXPECT_TRUE(found.values.empty()) << c.name;
        // The damage is where it is: an address elsewhere is still answered.
        if (c.bytes != cycleAtTop.bytes) {
            EXPECT_EQ(country(reader->lookupV4(A(8, 8, 8, 8))), "美国") << c.name;
        }
    }
}

// Every cut of a good file, at every length, either fails to open or answers every lookup with
// some result, reading only the bytes that are there.
TEST(IpdbReader, EveryTruncationOfAGoodFileIsSafe) {
    const QByteArray whole = smallDatabase().build().bytes;
    const V4 probes[] = {A(0, 0, 0, 0), A(1, 0, 0, 7),     A(1, 0, 1, 9),
                         A(8, 8, 8, 8), A(183, 62, 57, 1), A(255, 255, 255, 255)};
    int opened = 0;
    for (qsizetype length = 0; length < whole.size(); ++length) {
        ExactBytes bytes(whole.left(length));
        QString damage;
        const auto reader = IpdbReader::open(bytes.data.get(), bytes.size, &damage);
        if (!reader) {
            EXPECT_FALSE(damage.isEmpty()) << length;
            continue;
        }
        ++opened;
        for (const V4 probe : probes) {
            const IpdbReader::Lookup found = reader->lookupV4(probe);
            EXPECT_EQ(found.status == IpdbReader::Status::Damaged, !found.damage.isEmpty());
        }
    }
    // Only cuts inside the records still open; the last one loses the last record.
    EXPECT_GT(opened, 0);
    ExactBytes cut(whole.left(whole.size() - 1));
    const auto reader = IpdbReader::open(cut.data.get(), cut.size, nullptr);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->lookupV4(A(255, 255, 255, 255)).status, IpdbReader::Status::Damaged);
    EXPECT_EQ(country(reader->lookupV4(A(183, 62, 57, 1))), "中国");
}

TEST(IpDatabase, OpensAFileAndSaysWhyItCannot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray good = smallDatabase().build().bytes;

    const IpDatabase ready(write("good.ipdb", good));
    EXPECT_EQ(ready.state(), IpDatabase::State::Ready);
    ASSERT_NE(ready.reader(), nullptr);
    EXPECT_EQ(country(ready.reader()->lookupV4(A(183, 62, 57, 1))), "中国");
    EXPECT_EQ(ready.buildDate(), QDate(2026, 9, 16));

    const struct {
        const char* name;
        QString path;
        IpDatabase::State state;
        const char* problem;
    } cases[] = {
        {"no such file", dir.filePath("none.ipdb"), IpDatabase::State::Missing, "未找到离线数据库"},
        {"no path", QString(), IpDatabase::State::Missing, "未找到离线数据库"},
        {"a folder", dir.path(), IpDatabase::State::Missing, "未找到离线数据库"},
        {"empty file", write("empty.ipdb", {}), IpDatabase::State::Damaged,
         "离线数据库已损坏：文件为空"},
        {"cut header", write("cut.ipdb", good.left(30)), IpDatabase::State::Damaged,
         "离线数据库已损坏：文件不完整，头部被截断"},
    };
    for (const auto& c : cases) {
        const IpDatabase database(c.path);
        EXPECT_EQ(database.state(), c.state) << c.name;
        EXPECT_EQ(database.reader(), nullptr) << c.name;
        EXPECT_EQ(database.problem(), QString::fromUtf8(c.problem)) << c.name;
    }
}

// The database answers from its own copy: the file cut short, copied over in place or removed
// after opening changes none of its answers, where a mapping of the file would die of SIGBUS.
TEST(IpDatabase, AnswersFromItsCopyWhenTheFileChangesUnderIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("live.ipdb"));
    const QByteArray good = smallDatabase().build().bytes;
    const auto rewrite = [&](const QByteArray& bytes) {
        // In place, as cp or truncate do it: the same inode, new contents.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    rewrite(good);
    const IpDatabase database(path);
    ASSERT_EQ(database.state(), IpDatabase::State::Ready);
    EXPECT_EQ(database.size(), good.size());

    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"cut to nothing", [&] { rewrite({}); }},
        {"cut in the tree", [&] { rewrite(good.left(good.size() / 2)); }},
        {"copied over with other bytes", [&] { rewrite(QByteArray(good.size() * 2, '\xff')); }},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(path)); }},
    };
    for (const auto& c : changes) {
        c.change();
        EXPECT_EQ(country(database.reader()->lookupV4(A(183, 62, 57, 1))), "中国") << c.name;
        EXPECT_EQ(country(database.reader()->lookupV4(A(8, 8, 8, 8))), "美国") << c.name;
        EXPECT_EQ(country(database.reader()->lookupV4(A(255, 255, 255, 255))), "保留地址")
            << c.name;
    }
}

// The table that starts every IPv4 walk below the top of the tree answers as a walk from the
// root does (an IPv4 address mapped into IPv6 walks the whole way): in a tree large enough for
// the wide table, with a pointer out of the file high in it, and in the real database.
TEST(IpdbReader, Ipv4StartTableAnswersAsAWalkFromTheRoot) {
    std::mt19937 random(20261213);
    IpdbWriter writer;
    std::set<V4> taken;
    std::vector<V4> probes;
    while (taken.size() < 20000) {
        const V4 address = V4(random()) & ~V4(0xff);
        if (taken.insert(address).second) {
            writer.add(address, 24 + int(address >> 8 & 7), {"甲", "乙"});
            probes.insert(probes.end(), {address, address - 1, address + 255, address + 256});
        }
    }
    IpdbWriter::Image image = writer.build();
    ASSERT_GT(image.nodeCount, 1u << 16);
    // Every address under 10.0.0.0/8 meets a child pointing far outside the file.
    image.setChild(image.nodeAt(A(10, 0, 0, 0), 8), 0, 0xFFFFFFF0u);
    for (int i = 0; i < 20000; ++i)
        probes.push_back(V4(random()));
    probes.insert(probes.end(), {A(10, 0, 0, 1), A(10, 127, 255, 255), A(0, 0, 0, 0), ~V4(0)});

    struct Source {
        const char* name;
        QByteArray bytes;
    };
    std::vector<Source> sources{{"written", image.bytes}};
    QFile real(realIpDatabasePath());
    if (real.open(QIODevice::ReadOnly))
        sources.push_back({"real", real.readAll()});
    else
        ASSERT_FALSE(realDataRequired())
            << "no offline IP database at " << real.fileName().toStdString();
    for (const Source& source : sources) {
        ExactBytes bytes(source.bytes);
        const auto reader = IpdbReader::open(bytes.data.get(), bytes.size, nullptr);
        ASSERT_TRUE(reader) << source.name;
        for (const V4 address : probes) {
            IpdbReader::Ipv6 mapped{};
            mapped[10] = mapped[11] = 0xff;
            for (int i = 0; i < 4; ++i)
                mapped[size_t(12 + i)] = uint8_t(address >> (24 - 8 * i));
            const IpdbReader::Lookup table = reader->lookupV4(address);
            const IpdbReader::Lookup walk = reader->lookupV6(mapped);
            ASSERT_EQ(int(table.status), int(walk.status)) << source.name << " " << address;
            EXPECT_EQ(table.damage, walk.damage) << source.name << " " << address;
            if (table.status == IpdbReader::Status::Damaged)
                continue;
            EXPECT_EQ(table.prefixLength + 96, walk.prefixLength) << source.name << " " << address;
            EXPECT_EQ(table.recordId, walk.recordId) << source.name << " " << address;
            EXPECT_EQ(country(table), country(walk)) << source.name << " " << address;
        }
        EXPECT_EQ(reader->lookupV4(A(10, 1, 2, 3)).status == IpdbReader::Status::Damaged,
                  source.name == std::string("written"));
    }
}
