// zorvelta ip run from a shell: the program as a process over a database file made here.
#include "ipdb_writer.h"
#include "program_run.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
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
        environment.remove("ZORVELTA_IP_HOST");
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

    QTemporaryDir dir_;
    QString database_ = dir_.filePath("missing.ipdb");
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
        const Ended ended = run(
            {"1.0.0.0", "255.255.255.255", "--tsv"}, [&](QProcess& process, const QByteArray& out) {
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

// What the command makes of each word: several addresses, CIDR networks and ranges walk
// continuously in order; a word that is none of these is named, exit 2.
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
        {{"10.0.0.254", "10.0.1.1"}, // continuous over the octet edge
         "10.0.0.254\t10.0.0.0/24" + bj + "10.0.0.255\t10.0.0.0/24" + bj + "10.0.1.0\t10.0.1.0/25" +
             sh + "10.0.1.1\t10.0.1.0/25" + sh},
        {{"10.0.1.126/31", "10.0.0.7-10.0.0.7"},
         "10.0.1.126\t10.0.1.0/25" + sh + "10.0.1.127\t10.0.1.0/25" + sh + "10.0.0.7\t10.0.0.0/24" +
             bj},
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
        {{"10.0.0.9", "10.0.0.1"}, "输入查询的IP网段不正确！！"},
        {{"10.0.0.1", "::1"}, "同为 IPv4 或同为 IPv6"},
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
