// The readers of qqwry.dat, the ZX IPv6 file and ip2region's .db and .xdb, over small files
// that the tests write, read both ways (a private copy, and pieces of the open file).
#include "app/text.h"
#include "ip_data/location_databases.h"
#include "location_file_writers.h"
#include "mmdb_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

namespace {

// Turns a UTF-8 literal into GBK bytes with toGbk; the qqwry writer is handed its area and carrier
// text in that form.
QByteArray gbk(const char* utf8) {
    return toGbk(QString::fromUtf8(utf8));
}

// Writes bytes to name inside dir and returns the full path. A failed open is recorded as a test
// failure, but the path is still returned.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The parse result is dereferenced unchecked, so this is only called with literal addresses that
// parse.
IpAddress address(const char* text) {
    return *parseIpAddress(text);
}

// One expected answer row; when found is false, none of the text fields after it are compared.
struct Expected {
    const char* address;
    bool found;
    const char* location;
    const char* country;
    const char* region;
    const char* city;
    const char* isp;
    const char* network;
};

// The answers a reader gives, as DatabaseAnswers would turn them into columns.
void expectAnswers(const LocationReader& reader, const std::vector<Expected>& table) {
    // A Damaged place stops the row. NotFound skips columns() altogether; Found must convert
    // without error, and the columns may still say not found.
    for (const Expected& row : table) {
        SCOPED_TRACE(row.address);
        const IpAddress at = address(row.address);
        const LocationReader::Place place = reader.place(at);
        ASSERT_NE(place.status, LocationReader::Status::Damaged) << place.damage.toStdString();
        AnswerColumns columns;
        // found is set here because a place that is not Found never reaches columns(), and such a
        // row must then compare as false.
        columns.found = false;
        if (place.status == LocationReader::Status::Found) {
            QString damage;
            ASSERT_TRUE(reader.columns(place, &columns, &damage)) << damage.toStdString();
        }
        EXPECT_EQ(columns.found, row.found);
        if (!row.found)
            continue;
        EXPECT_EQ(columns.location, row.location);
        EXPECT_EQ(columns.country, row.country);
        EXPECT_EQ(columns.region, row.region);
        EXPECT_EQ(columns.city, row.city);
        EXPECT_EQ(columns.isp, row.isp);
        EXPECT_EQ(networkText(at, place.prefixLength), row.network);
    }
}

QByteArray smallQqwry() {
    QqwryWriter writer;
    // The first range starts at address zero, so nothing lies below the file's first index entry.
    writer.add(ipv4(0, 0, 0, 0), ipv4(0, 255, 255, 255), "IANA", gbk("保留地址"));
    writer.add(ipv4(1, 2, 4, 0), ipv4(1, 2, 4, 255), gbk("北京市"), gbk("联通"));
    // The same area again (mode 2), then the same location again (mode 1), the same carrier.
    writer.add(ipv4(1, 2, 5, 0), ipv4(1, 2, 5, 127), gbk("北京市"), gbk("电信"));
    writer.add(ipv4(1, 2, 6, 0), ipv4(1, 2, 6, 255), gbk("北京市"), gbk("联通"));
    writer.add(ipv4(8, 8, 8, 0), ipv4(8, 8, 8, 255), gbk("美国加利福尼亚州"), gbk("谷歌"));
    writer.add(ipv4(61, 163, 223, 0), ipv4(61, 163, 224, 17), gbk("河南省平顶山市"), gbk("联通"));
    // The carrier starts with a space, so joining area and carrier with one space gives two spaces
    // in the location, and the expected isp column is empty for it.
    writer.add(ipv4(185, 153, 208, 0), ipv4(185, 153, 211, 255), gbk("伊朗"), " CZ88.NET");
    return writer.build(gbk("2024年01月17日IP数据"));
}

const std::vector<Expected> kQqwryAnswers = {
    {"1.2.4.8", true, "北京市 联通", "中国", "北京市", "北京市", "联通", "1.2.4.0/24"},
    {"1.2.5.100", true, "北京市 电信", "中国", "北京市", "北京市", "电信", "1.2.5.0/25"},
    {"1.2.6.1", true, "北京市 联通", "中国", "北京市", "北京市", "联通", "1.2.6.0/24"},
    {"8.8.8.8", true, "美国加利福尼亚州 谷歌", "美国", "", "", "谷歌", "8.8.8.0/24"},
    {"61.163.224.3", true, "河南省平顶山市 联通", "中国", "河南省", "平顶山市", "联通",
     "61.163.224.0/28"},
    {"185.153.209.1", true, "伊朗  CZ88.NET", "伊朗", "", "", "", "185.153.208.0/22"},
    // Between two ranges, and the record of the version.
    {"1.2.5.200", false, "", "", "", "", "", ""},
    {"255.255.255.1", false, "", "", "", "", "", ""},
    // IPv6 is not in the file.
    {"2001:db8::1", false, "", "", "", "", "", ""},
};

// Each add gives the upper 64 bits where a range starts, and the next start ends it. The
// tab-separated area text becomes country, region and city columns.
QByteArray smallZx() {
    ZxWriter writer;
    writer.add(0, "IANA保留地址", "");
    writer.add(0x2001025048000000ull, "中国\t河南省\t郑州市", "信息工程大学");
    writer.add(0x2001025048100000ull, "中国\t北京市", "教育网");
    writer.add(0x2400000000000000ull, "中国", "中国移动");
    writer.add(0x2401000000000000ull, "日本", "");
    return writer.build("20210511");
}

// The first range spans 0x2001025048100000 − 0x2001025048000000 = 2^20 in the upper 64 bits, so
// its block is 64 − 20 = 44 bits long. 2400:: up to 2401:: and 2401:: alone each align only to
// /16.
const std::vector<Expected> kZxAnswers = {
    {"2001:250:4800::1", true, "中国\t河南省\t郑州市 信息工程大学", "中国", "河南省", "郑州市",
     "信息工程大学", "2001:250:4800::/44"},
    {"2001:250:4810:1::", true, "中国\t北京市 教育网", "中国", "北京市", "", "教育网",
     "2001:250:4810::/44"},
    {"2400:1234::", true, "中国 中国移动", "中国", "", "", "中国移动", "2400::/16"},
    {"2401::", true, "日本", "日本", "", "", "", "2401::/16"},
    {"ffff:ffff:ffff:fff0::1", false, "", "", "", "", "", ""},
    {"1.2.3.4", false, "", "", "", "", "", ""},
};

Ip2regionWriter smallIp2region() {
    Ip2regionWriter writer;
    writer.add(ipv4(0, 0, 0, 0), ipv4(0, 255, 255, 255), "0|0|0|内网IP|内网IP");
    writer.add(ipv4(1, 2, 4, 0), ipv4(1, 2, 4, 255), "中国|0|北京|北京市|0");
    writer.add(ipv4(202, 106, 0, 0), ipv4(202, 106, 98, 255), "中国|0|北京|北京市|联通");
    writer.add(ipv4(223, 4, 192, 0), ipv4(223, 7, 255, 255), "中国|0|浙江省|杭州市|阿里云");
    writer.add(ipv4(224, 0, 0, 0), ipv4(255, 255, 255, 255), "0|0|0|内网IP|内网IP");
    return writer;
}

const std::vector<Expected> kIp2regionAnswers = {
    {"1.2.4.8", true, "北京市", "中国", "北京", "北京市", "", "1.2.4.0/24"},
    {"202.106.0.20", true, "北京市 联通", "中国", "北京", "北京市", "联通", "202.106.0.0/18"},
    {"223.5.5.5", true, "浙江省杭州市 阿里云", "中国", "浙江省", "杭州市", "阿里云",
     "223.5.0.0/16"},
    {"8.8.8.8", false, "", "", "", "", "", ""},
};

// One generated format: a factory for its bytes, the format label and build text the reader must
// report, its IPv4 and IPv6 network counts, and its expected answers.
struct Made {
    const char* name;
    QByteArray (*bytes)();
    const char* format;
    const char* built;
    uint64_t ipv4Networks, ipv6Networks;
    const std::vector<Expected>* answers;
};

// The lambdas have no captures, so they convert to the plain function pointer in Made. The .db row
// reports an empty build text.
const Made kMade[] = {
    {"qqwry.dat", smallQqwry, "纯真 qqwry.dat", "2024年01月17日", 7, 0, &kQqwryAnswers},
    {"ipv6wry.db", smallZx, "ZX IPv6 ipv6wry.db", "20210511", 0, 5, &kZxAnswers},
    {"ip2region.db", [] { return smallIp2region().buildDb(); }, "ip2region .db（第 1 版）", "", 5,
     0, &kIp2regionAnswers},
    {"ip2region.xdb", [] { return smallIp2region().buildXdb(1700000000); }, "ip2region .xdb",
     "2023-11-14", 0, 0, &kIp2regionAnswers},
};

class MadeFiles : public ::testing::TestWithParam<Made> {};

// Every format is opened in both access modes, and both must give the same answers and the same
// info.
TEST_P(MadeFiles, AnswerAlikeFromACopyAndFromPiecesAndSayWhatTheyAre) {
    const Made& made = GetParam();
    QTemporaryDir dir;
    // A name that says nothing: the content tells the format.
    const QString path = writeFile(dir, QStringLiteral("database.bin"), made.bytes());
    for (const auto access : {ByteSource::Access::Copy, ByteSource::Access::Pieces}) {
        SCOPED_TRACE(access == ByteSource::Access::Copy ? "copy" : "pieces");
        QString problem;
        const auto reader = openLocationDatabase(path, access, &problem);
        ASSERT_TRUE(reader) << problem.toStdString();
        expectAnswers(*reader, *made.answers);
        const DatabaseInfo info = reader->info();
        EXPECT_EQ(info.format.toStdString(), made.format);
        EXPECT_EQ(info.built.toStdString(), made.built);
        // Network counts are compared for every format but the .xdb.
        if (std::string(made.name) != "ip2region.xdb") {
            EXPECT_EQ(info.ipv4Networks, made.ipv4Networks);
            EXPECT_EQ(info.ipv6Networks, made.ipv6Networks);
        }
        // info.size is the file's size on disk in both access modes.
        EXPECT_EQ(info.size, uint64_t(QFileInfo(path).size()));
    }
}

// Both readers are open before the file is cut, so the copy already holds every byte while the
// pieces reader must notice the loss.
TEST_P(MadeFiles, AFileCutShortUnderTheReaderGivesDamageNotACrash) {
    const Made& made = GetParam();
    QTemporaryDir dir;
    const QByteArray bytes = made.bytes();
    const QString path = writeFile(dir, QStringLiteral("database.bin"), bytes);
    QString problem;
    const auto copy = openLocationDatabase(path, ByteSource::Access::Copy, &problem);
    const auto pieces = openLocationDatabase(path, ByteSource::Access::Pieces, &problem);
    // problem is shared by both opens, so on failure it holds the text of the last one that
    // failed.
    ASSERT_TRUE(copy && pieces) << problem.toStdString();
    // Cut to its first bytes, past where the index and records lie.
    ASSERT_EQ(truncate(QFile::encodeName(path).constData(), 32), 0);
    bool damaged = false;
    for (const Expected& row : *made.answers) {
        const IpAddress at = address(row.address);
        // The copy answers as before.
        const LocationReader::Place kept = copy->place(at);
        EXPECT_NE(kept.status, LocationReader::Status::Damaged);
        // The pieces say the file no longer holds them.
        const LocationReader::Place place = pieces->place(at);
        AnswerColumns columns;
        QString damage;
        if (place.status == LocationReader::Status::Damaged) {
            damaged = true;
            EXPECT_FALSE(place.damage.isEmpty());
        } else if (place.status == LocationReader::Status::Found &&
                   !pieces->columns(place, &columns, &damage)) {
            damaged = true;
            EXPECT_FALSE(damage.isEmpty());
        }
    }
    // Damage may surface either in place() or only in columns(); at least one row must show it one
    // way or the other.
    EXPECT_TRUE(damaged);
}

// Test names in GoogleTest may hold only letters, digits and underscores, so each dot in the file
// name becomes an underscore.
INSTANTIATE_TEST_SUITE_P(Formats, MadeFiles, ::testing::ValuesIn(kMade), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name;
});

// Empty, text and header-damaged files must fail to open with a reason. The redirect loop opens,
// and only fails when a record's text is read.
TEST(LocationFiles, DamagedAndForeignFilesAreRefusedWithAReason) {
    QTemporaryDir dir;
    QByteArray qqwry = smallQqwry();
    // The header's last index past the end.
    QByteArray badHeader = qqwry;
    // Only the lowest byte of the header field at offset 4 is changed, which is enough for this
    // small file to be refused.
    badHeader[4] = char(0xff);
    // A redirect that points at itself.
    QByteArray loop = qqwry;
    // Reads only the low two bytes of the little-endian first-index offset, enough for a file this
    // small.
    const qsizetype first = qsizetype(uint8_t(qqwry[0]) | uint8_t(qqwry[1]) << 8);
    const qsizetype record =
        qsizetype(uint8_t(qqwry[first + 7 + 4]) | uint8_t(qqwry[first + 7 + 5]) << 8);
    // After the record's 4-byte end address, this writes mode byte 1 and a 3-byte offset pointing
    // at record + 4 itself, so following the redirect lands on the same byte again.
    loop[record + 4] = '\x01';
    loop[record + 5] = char(record + 4);
    loop[record + 6] = char((record + 4) >> 8);
    loop[record + 7] = 0;
    const struct {
        const char* name;
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"empty", QByteArray(), false},
        {"text", QByteArray("hello, this is no database at all\n"), false},
        {"bad header", badHeader, false},
        {"redirect loop", loop, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, QString::fromUtf8(c.name), c.bytes);
        QString problem;
        const auto reader = openLocationDatabase(path, ByteSource::Access::Copy, &problem);
        EXPECT_EQ(bool(reader), c.opens);
        if (!reader) {
            EXPECT_FALSE(problem.isEmpty());
            continue;
        }
        const LocationReader::Place place = reader->place(address("1.2.4.8"));
        // The index is untouched, so the lookup still finds the range. Only reading its text walks
        // the loop, and columns() must then fail with a reason instead of hanging.
        ASSERT_EQ(place.status, LocationReader::Status::Found);
        AnswerColumns columns;
        QString damage;
        EXPECT_FALSE(reader->columns(place, &columns, &damage));
        EXPECT_FALSE(damage.isEmpty());
    }
}

} // namespace

namespace {

// Names come from zh-CN where the record has them and from en otherwise. A bare top-level
// country_code is also read, and the numeric ASN comes back as text.
TEST(MmdbFiles, NamesInChineseWhereTheFileHasThemAndTheAutonomousSystem) {
    using Map = MmdbWriter::Map;
    MmdbWriter writer;
    writer.addV4(ipv4(1, 2, 4, 0), 24,
                 Map{{"country",
                      Map{{"iso_code", "CN"}, {"names", Map{{"en", "China"}, {"zh-CN", "中国"}}}}},
                     {"subdivisions", MmdbWriter::List{Map{
                                          {"names", Map{{"en", "Beijing"}, {"zh-CN", "北京市"}}}}}},
                     {"city", Map{{"names", Map{{"en", "Beijing"}}}}},
                     {"autonomous_system_number", uint32_t(4808)},
                     {"autonomous_system_organization", "China Unicom Beijing"}});
    writer.addV4(
        ipv4(8, 8, 8, 0), 24,
        Map{{"country", Map{{"iso_code", "US"}, {"names", Map{{"en", "United States"}}}}}});
    writer.addV4(ipv4(9, 0, 0, 0), 8, Map{{"country_code", "JP"}});
    QTemporaryDir dir;
    const QString path =
        writeFile(dir, QStringLiteral("database.bin"), writer.build("GeoLite2-City", 1700000000));
    QString problem;
    const auto reader = openLocationDatabase(path, ByteSource::Access::Copy, &problem);
    ASSERT_TRUE(reader) << problem.toStdString();
    const struct {
        const char* address;
        const char* country;
        const char* region;
        const char* city;
        const char* asn;
        const char* owner;
        const char* network;
    } cases[] = {
        {"1.2.4.8", "中国", "北京市", "Beijing", "4808", "China Unicom Beijing", "1.2.4.0/24"},
        {"8.8.8.8", "United States", "", "", "", "", "8.8.8.0/24"},
        {"9.1.2.3", "JP", "", "", "", "", "9.0.0.0/8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const IpAddress at = address(c.address);
        const LocationReader::Place place = reader->place(at);
        ASSERT_EQ(place.status, LocationReader::Status::Found) << place.damage.toStdString();
        AnswerColumns columns;
        QString damage;
        ASSERT_TRUE(reader->columns(place, &columns, &damage));
        EXPECT_EQ(columns.country, c.country);
        EXPECT_EQ(columns.region, c.region);
        EXPECT_EQ(columns.city, c.city);
        EXPECT_EQ(columns.asn, c.asn);
        EXPECT_EQ(columns.owner, c.owner);
        EXPECT_EQ(networkText(at, place.prefixLength), c.network);
        EXPECT_TRUE(columns.found);
    }
    // An address in none of the three networks is NotFound, not Damaged.
    EXPECT_EQ(reader->place(address("10.0.0.1")).status, LocationReader::Status::NotFound);
    DatabaseInfo info = reader->info();
    // info() leaves the network counts at zero; countNetworks walks the file to fill them and also
    // gives the build text.
    EXPECT_EQ(info.ipv4Networks, 0u); // counted only when asked
    reader->countNetworks(&info);
    EXPECT_EQ(info.built, QStringLiteral("2023-11-14"));
    EXPECT_EQ(info.ipv4Networks, 3u);
    // hasAsn is set for this file, whose first record carries the autonomous-system fields.
    EXPECT_TRUE(info.hasAsn);
}

} // namespace

namespace {

// The largest aligned block around address inside first..last, grown a bit at a time.
int prefixInsideByBits(IpNumber address, IpNumber first, IpNumber last, int bits) {
    int prefix = bits;
    while (prefix > 0) {
        const int hostBits = bits - prefix + 1;
        // When hostBits reaches 128, the shift would be undefined, so the mask is taken as all
        // ones.
        const IpNumber mask = hostBits >= 128 ? ~IpNumber(0) : (IpNumber(1) << hostBits) - 1;
        const IpNumber low = address & ~mask;
        if (low < first || (low | mask) > last)
            break;
        --prefix;
    }
    return prefix;
}

} // namespace

TEST(LocationFiles, PrefixInsideARangeIsTheLargestAlignedBlockThere) {
    const IpNumber all6 = ~IpNumber(0);
    const struct {
        IpNumber address, first, last;
        int bits, prefix;
    } cases[] = {
        {0x01020408, 0x01020400, 0x010207ff, 32, 22},
        {0x01020500, 0x01020480, 0x010205ff, 32, 24},
        {0x01020480, 0x01020480, 0x010205ff, 32, 25},
        {0, 0, 0xffffffff, 32, 0},
        {0x7f000001, 0x7f000001, 0x7f000001, 32, 32},
        {IpNumber(1) << 100, 0, all6, 128, 0},
        {all6, all6 - 15, all6, 128, 124},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prefixInside(c.address, c.first, c.last, c.bits), c.prefix);
        EXPECT_EQ(prefixInsideByBits(c.address, c.first, c.last, c.bits), c.prefix);
    }
    // A fixed seed keeps the 100000 random cases the same on every run.
    std::mt19937_64 random(34);
    for (int i = 0; i < 100000; ++i) {
        const bool v6 = i % 2;
        const int bits = v6 ? 128 : 32;
        // Odd rounds use a full 128-bit random address; even rounds use a 32-bit one.
        const IpNumber b = v6 ? IpNumber(random()) << 64 | random() : IpNumber(uint32_t(random()));
        // Ranges of every size around b, ending on any bits: low bits of b cleared or set,
        // then some of them put back.
        const auto lowBits = [&] {
            const int n = int(random() % (bits + 1));
            // The mask covers n low bits, with n from 0 to bits. Half the time those bits are all
            // set; otherwise they are random.
            return (n >= 128 ? ~IpNumber(0) : (IpNumber(1) << n) - 1) &
                   (IpNumber(random()) << 64 | random() | (random() % 2 ? 0 : ~IpNumber(0)));
        };
        // Clearing bits of b for a and setting bits for c always gives a ≤ b ≤ c, so b is inside
        // the range.
        const IpNumber a = b & ~lowBits();
        const IpNumber c = b | lowBits();
        // The fast function must agree with the bit-by-bit reference on every random range.
        ASSERT_EQ(prefixInside(b, a, c, bits), prefixInsideByBits(b, a, c, bits))
            << i << " " << uint64_t(a) << " " << uint64_t(b) << " " << uint64_t(c);
    }
}

TEST(LocationFiles, AQqwryFileThatStartsAboveZeroAnswersNothingBelowItsFirstRange) {
    QqwryWriter writer;
    writer.add(ipv4(1, 2, 4, 0), ipv4(1, 2, 4, 255), gbk("北京市"), gbk("联通"));
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("qqwry.dat"), writer.build(gbk("2024年")));
    for (const auto access : {ByteSource::Access::Copy, ByteSource::Access::Pieces}) {
        SCOPED_TRACE(access == ByteSource::Access::Copy ? "copy" : "pieces");
        QString problem;
        const auto reader = openLocationDatabase(path, access, &problem);
        ASSERT_TRUE(reader) << problem.toStdString();
        for (const char* below : {"0.0.0.0", "0.0.0.1", "1.2.3.255"}) {
            const auto place = reader->place(address(below));
            EXPECT_NE(place.status, LocationReader::Status::Found) << below;
            EXPECT_NE(place.status, LocationReader::Status::Damaged) << below;
        }
        EXPECT_EQ(reader->place(address("1.2.4.9")).status, LocationReader::Status::Found);
    }
}
