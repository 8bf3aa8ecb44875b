// zorvelta ip with other database files: --db, --db-info, --install-db, --find, --summary, as a
// person runs them.
#include "app/text.h"
#include "location_file_writers.h"
#include "program_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixture for the ip tests: each test gets two small databases written into dir_ and an
// environment whose data home is home_, so nothing outside the two temporary folders is read or
// written.
class IpDatabasesCommand : public ::testing::Test {
protected:
    void SetUp() override {
        QqwryWriter qqwry;
        qqwry.add(ipv4(1, 2, 4, 0), ipv4(1, 2, 4, 255), toGbk(QStringLiteral("北京市")),
                  toGbk(QStringLiteral("联通")));
        qqwry.add(ipv4(1, 2, 5, 0), ipv4(1, 2, 5, 255), toGbk(QStringLiteral("上海市")),
                  toGbk(QStringLiteral("电信")));
        ZxWriter zx;
        // The second entry starts at 0x2401…, so the first one's span is what the lookup test
        // expects to see reported as 2400::/16.
        zx.add(0x2400000000000000ull, "中国\t北京市", "联通");
        zx.add(0x2401000000000000ull, "日本", "");
        v4_ = write(QStringLiteral("qqwry.dat"),
                    qqwry.build(toGbk(QStringLiteral("2024年01月17日IP数据"))));
        v6_ = write(QStringLiteral("ipv6wry.db"), zx.build("20210511"));
        environment_ = shellEnvironment();
        // --install-db writes under this folder, so the install test can look for the file in
        // home_ and later runs find it there.
        environment_.insert(QStringLiteral("XDG_DATA_HOME"), home_.path());
        // Points at a file that no test writes.
        environment_.insert(QStringLiteral("ZORVELTA_IP_OVERRIDES"), dir_.filePath("none.tsv"));
    }
    // Uses EXPECT rather than ASSERT because it returns a value; if the open fails, the test is
    // marked failed and goes on with the path.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Arguments are taken by value so "ip" can be put first without the caller's list changing.
    ProgramRun run(QStringList arguments) {
        arguments.prepend(QStringLiteral("ip"));
        return runProgramToEnd(arguments, environment_);
    }
    QTemporaryDir dir_, home_;
    QString v4_, v6_;
    QProcessEnvironment environment_;
};

TEST_F(IpDatabasesCommand, TheFirstFileThatKnowsAnAddressAnswersAndIsNamed) {
    const ProgramRun result =
        run({"--db", v4_, "--db", v6_, "1.2.4.8", "2400::1", "1.2.9.9", "--format", "tsv"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(
        QString::fromUtf8(result.out),
        QStringLiteral(
            "address\tnetwork\tcountry\tregion\tcity\tdistrict\tisp\towner\tlocation\tsource\n"
            "1.2.4.8\t1.2.4.0/24\t中国\t北京市\t北京市\t\t联通\t\t北京市 联通\tqqwry.dat\n"
            "2400::1\t2400::/16\t中国\t北京市\t\t\t联通\t\t中国 北京市 联通\tipv6wry.db\n"
            "1.2.9.9\t1.2.9.9/32\t\t\t\t\t\t\t\t离线数据库\n"));
}

TEST_F(IpDatabasesCommand, WhatEachDatabaseIsAndInstallingOne) {
    // --db-info reports each file's format, data date and range counts. The v4 file counts 2 IPv4
    // ranges and 0 IPv6; the v6 file counts the reverse.
    const ProgramRun info = run({"--db-info", "--db", v4_, "--db", v6_});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    const QString text = QString::fromUtf8(info.out);
    EXPECT_TRUE(text.contains(QStringLiteral("格式：纯真 qqwry.dat\n  数据日期：2024年01月17日\n"
                                             "  IPv4 网段：2\n  IPv6 网段：0\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("格式：ZX IPv6 ipv6wry.db\n  数据日期：20210511\n"
                                             "  IPv4 网段：0\n  IPv6 网段：2\n")));

    const QString notes = write(QStringLiteral("notes.txt"), "1.2.3.4 is an address\n");
    // A text file is not a database: the install fails with exit 1 and names the file it refused.
    const ProgramRun refused = run({"--install-db", notes});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(notes));
    const ProgramRun installed = run({"--install-db", v4_});
    ASSERT_EQ(installed.exitCode, 0) << installed.err.toStdString();
    const QString target = home_.filePath(QStringLiteral("zorvelta/ip-databases/qqwry.dat"));
    EXPECT_TRUE(QFile::exists(target));
    // Without --db the installed file answers, named.
    const ProgramRun lookup = run({"1.2.5.1", "--format", "csv"});
    ASSERT_EQ(lookup.exitCode, 0) << lookup.err.toStdString();
    EXPECT_TRUE(lookup.out.endsWith(",上海市 电信,qqwry.dat\n")) << lookup.out.toStdString();
}

TEST_F(IpDatabasesCommand, FindAndSummary) {
    const ProgramRun found =
        run({"--db", v4_, "--db", v6_, "--find", "北京", "联通", "--format", "csv"});
    ASSERT_EQ(found.exitCode, 0) << found.err.toStdString();
    const QList<QByteArray> lines = found.out.split('\n');
    // split() leaves an empty last element after the final newline, so two matches give four
    // parts.
    ASSERT_EQ(lines.size(), 4) << found.out.toStdString(); // header, two rows, the end
    EXPECT_TRUE(lines[1].startsWith("1.2.4.0,1.2.4.0/24,"));
    EXPECT_TRUE(lines[2].startsWith("2400::,2400::/16,"));

    const ProgramRun summary =
        run({"--db", v4_, "--summary", "--by", "isp", "1.2.4.0-1.2.5.127", "--format", "tsv"});
    ASSERT_EQ(summary.exitCode, 0) << summary.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(summary.out),
              QStringLiteral("count\tshare\tisp\n256\t66.67%\t联通\n128\t33.33%\t电信\n"));

    // owner cannot be used with --summary --by: it is a usage error (exit 2) whose message names
    // the option.
    const ProgramRun bad = run({"--db", v4_, "--summary", "--by", "owner", "1.2.4.8"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("--by")));
}

} // namespace
