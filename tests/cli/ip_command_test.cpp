// zorvelta ip run from a shell: the program as a process over a database file made here.
#include "ipdb_writer.h"
#include "program_run.h"
#include "real_ip_database.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using Ended = ProgramRun;

class IpCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Runs zorvelta ip with these words, without a display; onOutput sees standard output as
    // it grows and may act on the process.
    Ended run(const QStringList& arguments,
              const std::function<void(QProcess&, const QByteArray&)>& onOutput = {}) {
        QProcessEnvironment environment = shellEnvironment();
        environment.insert("ZORVELTA_IP_DB", database_);
        // Never the corrections of whoever runs the tests.
        environment.insert("ZORVELTA_IP_OVERRIDES", overrides_);
        environment.remove("ZORVELTA_IP_HOST");
        for (auto it = extraEnvironment_.cbegin(); it != extraEnvironment_.cend(); ++it)
            environment.insert(it.key(), it.value());
        return runProgramToEnd(QStringList{"ip"} + arguments, environment, onOutput, 120000);
    }

    // Every IPv4 address has a record: the lower half in Beijing, the upper in Shanghai.
    void writeDatabase() {
        IpdbWriter writer;
        writer.add(0, 1, {"中国", "北京", "北京", "", "", "电信"});
        writer.add(0x80000000u, 1, {"中国", "上海", "上海", "", "", "联通"});
        database_ = path("test.ipdb");
        QFile file(database_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(writer.build().bytes);
    }

    // The corrections file, with these lines.
    void writeOverrides(const QByteArray& lines) {
        QFile file(overrides_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
    }

    // Set for the program besides the above.
    QHash<QString, QString> extraEnvironment_;
    QTemporaryDir dir_;
    QString database_ = dir_.filePath("missing.ipdb");
    QString overrides_ = dir_.filePath("ip-overrides.tsv");
};

// The database file cut short or copied over while a long range runs: the run goes on with
// the answers it read at the start, and ends on the interrupt like any other run.
TEST_F(IpCommandTest, ARangeOutlivesItsDatabaseFileChangingUnderIt) {
    writeDatabase();
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"truncated", [&] { ASSERT_TRUE(QFile::resize(database_, 0)); }},
        {"overwritten in place",
         [&] {
             QFile file(database_);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.write(QByteArray(int(file.size()), '\xff'));
         }},
    };
    for (const auto& c : changes) {
        writeDatabase();
        qsizetype changedAt = -1;
        bool interrupted = false;
        const Ended ended =
            run({"1.0.0.0-255.255.255.255", "--tsv", "--all"},
                [&](QProcess& process, const QByteArray& out) {
                    if (changedAt < 0 && out.contains('\n')) {
                        changedAt = out.size();
                        c.change();
                    } else if (changedAt >= 0 && !interrupted && out.size() > changedAt + 4096) {
                        interrupted = true;
                        ::kill(pid_t(process.processId()), SIGINT);
                    }
                });
        ASSERT_FALSE(ended.crashed) << c.name;
        EXPECT_EQ(ended.exitCode, 1) << c.name << ": " << ended.err.toStdString();
        EXPECT_TRUE(ended.err.contains("查询已中断")) << c.name << ": " << ended.err.toStdString();
        // Lines read well after the change still carry the location.
        const QList<QByteArray> lines = ended.out.mid(changedAt + 2048).split('\n');
        ASSERT_GT(lines.size(), 10) << c.name;
        EXPECT_EQ(QString::fromUtf8(lines.at(1).split('\t').value(8)), "北京 电信") << c.name;
    }
}

// What the command makes of each word: every word is a lookup of its own (two addresses are
// two lookups), CIDR networks and START-END ranges walk continuously in order; a word that is
// none of these is named, exit 2; a block of more than 2^24 addresses needs --all.
TEST_F(IpCommandTest, AddressesNetworksAndRangesInOrderAndBadWordsNamed) {
    IpdbWriter writer;
    writer.add(IpdbWriter::V4(10, 0, 0, 0), 24, {"中国", "北京", "北京", "", "", "电信"});
    writer.add(IpdbWriter::V4(10, 0, 1, 0), 25, {"中国", "上海", "上海", "", "", "联通"});
    database_ = path("small.ipdb");
    QFile file(database_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writer.build().bytes);
    file.close();

    const QByteArray bj = "\t中国\t北京\t北京\t\t电信\t\t北京 电信\t离线数据库\n";
    const QByteArray sh = "\t中国\t上海\t上海\t\t联通\t\t上海 联通\t离线数据库\n";
    const struct {
        QStringList words;
        QByteArray rows; // after the header
    } cases[] = {
        {{"10.0.0.1", "10.0.1.1", "9.9.9.9"},
         "10.0.0.1\t10.0.0.0/24" + bj + "10.0.1.1\t10.0.1.0/25" + sh +
             "9.9.9.9\t8.0.0.0/7\t\t\t\t\t\t\t\t离线数据库\n"},
        {{"10.0.0.254-10.0.1.1"}, // continuous over the octet edge
         "10.0.0.254\t10.0.0.0/24" + bj + "10.0.0.255\t10.0.0.0/24" + bj + "10.0.1.0\t10.0.1.0/25" +
             sh + "10.0.1.1\t10.0.1.0/25" + sh},
        {{"10.0.1.126/31", "10.0.0.7-10.0.0.7"},
         "10.0.1.126\t10.0.1.0/25" + sh + "10.0.1.127\t10.0.1.0/25" + sh + "10.0.0.7\t10.0.0.0/24" +
             bj},
        {{"10.0.0.1", "10.0.1.1"}, // two words, two lookups
         "10.0.0.1\t10.0.0.0/24" + bj + "10.0.1.1\t10.0.1.0/25" + sh},
        {{"10.0.1.127/32", "::ffff:10.0.0.9"},
         "10.0.1.127\t10.0.1.0/25" + sh + "::ffff:10.0.0.9\t::ffff:10.0.0.0/120" + bj},
    };
    const QByteArray header =
        "address\tnetwork\tcountry\tregion\tcity\tdistrict\tisp\towner\tlocation\tsource\n";
    for (const auto& c : cases) {
        const Ended ended = run(c.words + QStringList{"--tsv"});
        ASSERT_FALSE(ended.crashed);
        EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
        EXPECT_EQ(ended.out.toStdString(), (header + c.rows).toStdString())
            << c.words.join(' ').toStdString();
    }

    const struct {
        QStringList words;
        const char* message;
    } refused[] = {
        {{"10.0.0."}, "“10.0.0.”不是完整的 IP 地址"},
        {{"1.2.3.4.5", "1.1.1.1", "2.2.2.2"}, "“1.2.3.4.5”不是"},
        {{"10.0.0.9-10.0.0.1"}, "“10.0.0.9-10.0.0.1”：输入查询的IP网段不正确！！"},
        {{"10.0.0.1-::1"}, "同为 IPv4 或同为 IPv6"},
        {{"10.0.0.0/7"}, "“10.0.0.0/7”有 33554432 个地址，超过 16777216（2^24）个"},
        {{"1.0.0.0-2.0.0.0"}, "“1.0.0.0-2.0.0.0”有 16777217 个地址"},
        {{"1.2.3.0/33"}, "前缀长度须为 0 到 32"},
        {{"0.0.0.0/0"}, "“0.0.0.0/0”有 4294967296 个地址"},
        {{"::/0"}, "--all"},
        {{"1.1.1.1", "--format", "xml"}, "--format 须为"},
    };
    for (const auto& c : refused) {
        const Ended ended = run(c.words);
        EXPECT_EQ(ended.exitCode, 2) << c.words.join(' ').toStdString();
        EXPECT_TRUE(ended.err.contains(QString::fromUtf8(c.message))) << ended.err.toStdString();
        EXPECT_TRUE(ended.out.isEmpty());
    }

    // Every bad word is named, on the one line of the message, so that one run shows all there
    // is to put right.
    const Ended several = run({"10.0.0.1", "hello", "1.2.3", "10.0.0.0/24", "1.2.3.0/40"});
    EXPECT_EQ(several.exitCode, 2);
    EXPECT_EQ(several.err.count('\n'), 1) << several.err.toStdString();
    for (const char* named : {"“hello”、“1.2.3”不是完整的", "“1.2.3.0/40”网段的前缀长度"}) {
        EXPECT_TRUE(several.err.contains(QString::fromUtf8(named))) << several.err.toStdString();
    }
    EXPECT_TRUE(several.out.isEmpty());
}

// --annotate copies the text through byte for byte, non-UTF-8 bytes and all, and writes the
// location right after every address; CSV and JSON carry the same columns.
TEST_F(IpCommandTest, AnnotateAndTheMachineReadableFormats) {
    writeDatabase();
    const QByteArray log = "GET 1.2.3.4:80 \xff\xfe v1.2.3.4.5 [::ffff:200.0.0.1]:443\r\nend";
    QFile input(path("access.log"));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    input.write(log);
    input.close();
    const Ended annotated = run({"--annotate", path("access.log")});
    EXPECT_EQ(annotated.exitCode, 0) << annotated.err.toStdString();
    EXPECT_EQ(annotated.out, "GET 1.2.3.4 [北京 电信]:80 \xff\xfe v1.2.3.4.5 [::ffff:200.0.0.1 "
                             "[上海 联通]]:443\r\nend");

    const Ended csv = run({"1.2.3.4", "200.0.0.1", "8.8.8.8", "--format", "csv"});
    EXPECT_EQ(csv.out, "address,network,country,region,city,district,isp,owner,location,source\n"
                       "1.2.3.4,0.0.0.0/1,中国,北京,北京,,电信,,北京 电信,离线数据库\n"
                       "200.0.0.1,128.0.0.0/1,中国,上海,上海,,联通,,上海 联通,离线数据库\n"
                       "8.8.8.8,0.0.0.0/1,中国,北京,北京,,电信,,北京 电信,离线数据库\n");
    const Ended json = run({"200.0.0.1", "--format", "json"});
    EXPECT_EQ(json.out, "{\"address\":\"200.0.0.1\",\"network\":\"128.0.0.0/1\",\"country\":"
                        "\"中国\",\"region\":\"上海\",\"city\":\"上海\",\"district\":\"\",\"isp\":"
                        "\"联通\",\"owner\":\"\",\"location\":\"上海 联通\",\"source\":"
                        "\"离线数据库\"}\n");
}

// --annotate reads its text in 1 MiB chunks: an address glued to the end of a long word is
// carried whole into the next chunk wherever the chunk ends, and answers for itself (199.x is
// Shanghai here; the 99.x of a cut-off "1" would be Beijing). A bare "::" in prose is no address.
TEST_F(IpCommandTest, AnnotateFindsAnAddressWhereverAChunkEnds) {
    writeDatabase();
    const int kChunk = 1 << 20;
    for (int before = -2; before <= 10; ++before) {
        const QByteArray head(kChunk - before, 'x');
        QFile input(path("glued.log"));
        ASSERT_TRUE(input.open(QIODevice::WriteOnly));
        input.write(head + "199.1.2.3y 1.2.3.4\n");
        input.close();
        const Ended annotated = run({"--annotate", path("glued.log")});
        EXPECT_EQ(annotated.exitCode, 0) << annotated.err.toStdString();
        const QByteArray want = head + "199.1.2.3 [上海 联通]y 1.2.3.4 [北京 电信]\n";
        EXPECT_TRUE(annotated.out == want) << before << " bytes before the chunk's end: ..."
                                           << annotated.out.mid(kChunk - 20).toStdString();
    }
    QFile prose(path("prose.hs"));
    ASSERT_TRUE(prose.open(QIODevice::WriteOnly));
    prose.write("main :: IO ()\nf (::) = ::1\n");
    prose.close();
    const Ended annotated = run({"--annotate", path("prose.hs")});
    EXPECT_EQ(annotated.out, "main :: IO ()\nf (::) = ::1 [本机地址]\n");
}

// A text that cannot be read to its end is named and the exit is 1, not taken for a short text:
// standard input that is a folder (EISDIR on the first read), and a file whose disk fails
// after its first 1.5 MiB (EIO from the preloaded shim), whose bytes before that still go out.
TEST_F(IpCommandTest, AnnotateNamesAReadErrorAndExitsOne) {
    writeDatabase();
    QProcess shell;
    QProcessEnvironment environment = shellEnvironment();
    environment.insert("ZORVELTA_IP_DB", database_);
    environment.insert("ZORVELTA_IP_OVERRIDES", overrides_);
    environment.insert("PROGRAM", QStringLiteral(ZORVELTA_PROGRAM));
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(dir_.path());
    shell.start("bash", {"-c", "\"$PROGRAM\" ip --annotate < . ; echo \"exit $?\""});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.readAllStandardOutput(), "exit 1\n");
    EXPECT_TRUE(QString::fromUtf8(shell.readAllStandardError()).contains("读取“标准输入”时出错"));

    QByteArray text;
    while (text.size() < 3 * 1024 * 1024)
        text += "from 1.2.3.4 and 200.0.0.1 ok\n";
    QFile input(path("failing.log"));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    input.write(text);
    input.close();
    const qsizetype failsAt = 3 * 1024 * 1024 / 2;
    const QString file = QFileInfo(path("failing.log")).canonicalFilePath();
    extraEnvironment_.insert("LD_PRELOAD", QStringLiteral(ZORVELTA_READ_FAULT_SHIM));
    extraEnvironment_.insert("ZORVELTA_READ_FAULT", QStringLiteral("%1:%2").arg(failsAt).arg(file));
    // A sanitizer build's runtime would otherwise insist on being loaded first.
    extraEnvironment_.insert("ASAN_OPTIONS",
                             qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    const Ended failed = run({"--annotate", file});
    ASSERT_FALSE(failed.crashed);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("读取“%1”时出错").arg(file)))
        << failed.err.toStdString();
    QByteArray want = text.left(failsAt);
    want.replace("1.2.3.4", "1.2.3.4 [北京 电信]").replace("200.0.0.1", "200.0.0.1 [上海 联通]");
    EXPECT_TRUE(failed.out == want)
        << failed.out.size() << " bytes out, " << want.size() << " expected";
}

// Corrections answer for their networks in every format and say so; a range across their
// edges lists every address once, in order, each with its own answer; a bad line is named.
TEST_F(IpCommandTest, CorrectionsAnswerForTheirNetworksAtTheirEdges) {
    IpdbWriter writer;
    writer.add(IpdbWriter::V4(10, 0, 0, 0), 24, {"中国", "北京", "北京", "", "", "电信"});
    writer.add(IpdbWriter::V4(10, 0, 1, 0), 25, {"中国", "上海", "上海", "", "", "联通"});
    database_ = path("small.ipdb");
    QFile file(database_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writer.build().bytes);
    file.close();
    // One inside a database network, one over a database network with one inside it.
    writeOverrides("# 更正\n"
                   "10.0.0.130/31\t机房甲\n"
                   "10.0.1.0/24\t办公楼\n"
                   "10.0.1.2\t打印机\n"
                   "10.0.2.0/33\t坏的\n");

    const QByteArray bj = "10.0.0.0/24\t中国\t北京\t北京\t\t电信\t\t北京 电信\t离线数据库\n";
    const QByteArray a = "10.0.0.130/31\t\t\t\t\t\t\t机房甲\t本地更正\n";
    const QByteArray office = "10.0.1.0/24\t\t\t\t\t\t\t办公楼\t本地更正\n";
    const QByteArray printer = "10.0.1.2/32\t\t\t\t\t\t\t打印机\t本地更正\n";
    const struct {
        QStringList words;
        QByteArray rows;
    } cases[] = {
        {{"10.0.0.128-10.0.0.133"},
         "10.0.0.128\t" + bj + "10.0.0.129\t" + bj + "10.0.0.130\t" + a + "10.0.0.131\t" + a +
             "10.0.0.132\t" + bj + "10.0.0.133\t" + bj},
        {{"10.0.0.255-10.0.1.3"},
         "10.0.0.255\t" + bj + "10.0.1.0\t" + office + "10.0.1.1\t" + office + "10.0.1.2\t" +
             printer + "10.0.1.3\t" + office},
        {{"10.0.1.126/31", "::ffff:10.0.0.131"},
         "10.0.1.126\t" + office + "10.0.1.127\t" + office +
             "::ffff:10.0.0.131\t::ffff:10.0.0.130/127\t\t\t\t\t\t\t机房甲\t本地更正\n"},
    };
    const QByteArray header =
        "address\tnetwork\tcountry\tregion\tcity\tdistrict\tisp\towner\tlocation\tsource\n";
    for (const auto& c : cases) {
        const Ended ended = run(c.words + QStringList{"--format", "tsv"});
        ASSERT_FALSE(ended.crashed);
        EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
        EXPECT_EQ(ended.out.toStdString(), (header + c.rows).toStdString())
            << c.words.join(' ').toStdString();
        EXPECT_TRUE(ended.err.contains(overrides_ + "”第 5 行：“10.0.2.0/33”不是网段"))
            << ended.err.toStdString();
    }

    // The text block says where its answer came from; --annotate and JSON use the same.
    const Ended text = run({"10.0.1.2", "10.0.0.1", "10.0.1.3"});
    EXPECT_EQ(text.out.toStdString(),
              "本地更正查询结果：\n查  询IP：10.0.1.2\n地理位置：打印机\n"
              "官方数据查询结果：\n查  询IP：10.0.0.1\n地理位置：北京 电信\n"
              "本地更正查询结果：\n查  询IP：10.0.1.3\n地理位置：办公楼\n");
    const Ended json = run({"10.0.1.9", "--format", "json"});
    EXPECT_EQ(json.out, "{\"address\":\"10.0.1.9\",\"network\":\"10.0.1.0/24\",\"country\":"
                        "\"\",\"region\":\"\",\"city\":\"\",\"district\":\"\",\"isp\":"
                        "\"\",\"owner\":\"\",\"location\":\"办公楼\",\"source\":"
                        "\"本地更正\"}\n");
    QFile log(path("access.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("from 10.0.1.2 and 10.0.0.7\n");
    log.close();
    EXPECT_EQ(run({"--annotate", path("access.log")}).out,
              "from 10.0.1.2 [打印机] and 10.0.0.7 [北京 电信]\n");
}

// Over the real database, when set-up has fetched it: a range through corrections answers
// each address as looking it up on its own does, the corrected ones from the corrections.
TEST_F(IpCommandTest, CorrectionsOverTheRealDatabase) {
    SKIP_WITHOUT_REAL_IP_DATABASE()
    database_ = realIpDatabasePath();
    // 8.8.8.0/24 is one network of the database; one correction cuts into it and one covers
    // its neighbours' edge.
    writeOverrides("8.8.8.64/27\t更正的网段\n8.8.9.250/31\t跨网段的更正\n");
    const Ended range = run({"8.8.8.0-8.8.10.3", "--format", "tsv"});
    ASSERT_EQ(range.exitCode, 0) << range.err.toStdString();
    QStringList one;
    for (uint32_t a = IpdbWriter::V4(8, 8, 8, 0); a <= IpdbWriter::V4(8, 8, 10, 3); ++a)
        one << QStringLiteral("%1.%2.%3.%4")
                   .arg(a >> 24)
                   .arg(a >> 16 & 255)
                   .arg(a >> 8 & 255)
                   .arg(a & 255);
    const Ended each = run(one + QStringList{"--format", "tsv"});
    ASSERT_EQ(each.exitCode, 0) << each.err.toStdString();
    EXPECT_EQ(range.out.toStdString(), each.out.toStdString());
    const QList<QByteArray> rows = range.out.split('\n');
    ASSERT_EQ(rows.size(), 1 + 516 + 1);
    const auto row = [&](int index) { return QString::fromUtf8(rows[index + 1]); };
    EXPECT_TRUE(row(64).endsWith("\t8.8.8.64/27\t\t\t\t\t\t\t更正的网段\t本地更正"))
        << row(64).toStdString();
    EXPECT_TRUE(row(95).contains("更正的网段"));
    for (const int i : {63, 96, 256 + 249, 512})
        EXPECT_TRUE(row(i).endsWith("\t离线数据库")) << row(i).toStdString();
    EXPECT_TRUE(row(256 + 250).contains("\t8.8.9.250/31\t"));
    EXPECT_TRUE(row(256 + 251).contains("跨网段的更正"));
}

// A reader that closes early ends a long run quietly with exit 0.
TEST_F(IpCommandTest, ABrokenPipeEndsTheRunQuietly) {
    writeDatabase();
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.insert("ZORVELTA_IP_DB", database_);
    environment.insert("PROGRAM", QStringLiteral(ZORVELTA_PROGRAM));
    shell.setProcessEnvironment(environment);
    shell.start("bash", {"-c", "\"$PROGRAM\" ip 1.0.0.0/8 --tsv 2>err.txt | head -2; "
                               "echo \"exit ${PIPESTATUS[0]}\"; cat err.txt"});
    shell.setWorkingDirectory(dir_.path());
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()),
              "address\tnetwork\tcountry\tregion\tcity\tdistrict\tisp\towner\tlocation\tsource\n"
              "1.0.0.0\t0.0.0.0/1\t中国\t北京\t北京\t\t电信\t\t北京 电信\t离线数据库\n"
              "exit 0\n");
}

} // namespace
