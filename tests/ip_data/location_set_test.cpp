// Several databases at once, the answers they give through DatabaseAnswers, and installing one.
#include "app/text.h"
#include "ip_data/location_databases.h"
#include "location_file_writers.h"
#include "scoped_env.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

struct Files {
    QTemporaryDir dir;
    QString v4, newer, v6;
    Files() {
        QqwryWriter older;
        older.add(ipv4(1, 2, 4, 0), ipv4(1, 2, 4, 255), toGbk(QStringLiteral("北京市")),
                  toGbk(QStringLiteral("联通")));
        older.add(ipv4(1, 2, 5, 0), ipv4(1, 2, 5, 255), toGbk(QStringLiteral("上海市")),
                  toGbk(QStringLiteral("电信")));
        v4 = writeFile(dir.filePath(QStringLiteral("qqwry.dat")),
                       older.build(toGbk(QStringLiteral("2023年01月01日IP数据"))));
        // A newer file that knows one network better and another not at all.
        Ip2regionWriter newerFile;
        newerFile.add(ipv4(1, 2, 4, 0), ipv4(1, 2, 4, 127), "中国|0|天津|天津市|移动");
        newer = writeFile(dir.filePath(QStringLiteral("ip2region.db")), newerFile.buildDb());
        ZxWriter zx;
        zx.add(0x2400000000000000ull, "中国", "中国移动");
        zx.add(0x2401000000000000ull, "日本", "");
        v6 = writeFile(dir.filePath(QStringLiteral("ipv6wry.db")), zx.build("20210511"));
    }
};

TEST(LocationSet, TheFirstDatabaseThatKnowsAnAddressAnswersAndIsNamed) {
    Files files;
    LocationSet set;
    QString problem;
    ASSERT_TRUE(set.open({files.newer, files.v4, files.v6}, ByteSource::Access::Copy, &problem))
        << problem.toStdString();
    DatabaseAnswers answers(set);
    const struct {
        const char* address;
        const char* location;
        const char* source;
        int prefix;
    } cases[] = {
        // The newer file knows the lower half of 1.2.4.0/24.
        {"1.2.4.8", "天津市 移动", "ip2region.db", 25},
        // The older one the upper half, and 1.2.5.0/24: its answer holds for the addresses
        // the newer one does not know, one at a time where that one gives no network.
        {"1.2.4.200", "北京市 联通", "qqwry.dat", 32},
        {"1.2.5.9", "上海市 电信", "qqwry.dat", 32},
        {"2400:1::1", "中国 中国移动", "ipv6wry.db", 16},
        // No file knows it: a special network answers as without any file.
        {"192.168.1.1", "局域网", "特殊用途地址", 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const DatabaseAnswers::Answer answer = answers.lookup(*parseIpAddress(c.address));
        ASSERT_FALSE(answer.damaged) << answer.damage.toStdString();
        EXPECT_EQ(answer.columns->location, c.location);
        EXPECT_EQ(answer.columns->source, c.source);
        EXPECT_EQ(answer.sameAnswerLength, c.prefix);
    }
}

TEST(LocationSet, AFileThatIsNoDatabaseIsNamedAndNothingOpens) {
    Files files;
    const QString text = writeFile(files.dir.filePath(QStringLiteral("notes.txt")), "1.2.3.4\n");
    LocationSet set;
    QString problem;
    EXPECT_FALSE(set.open({files.v4, text}, ByteSource::Access::Copy, &problem));
    EXPECT_TRUE(problem.contains(text));
    EXPECT_TRUE(set.members().empty());
}

TEST(LocationSet, AnInstalledDatabaseIsCheckedCopiedWholeAndListedNewestFirst) {
    Files files;
    QTemporaryDir home;
    ScopedEnv data("XDG_DATA_HOME", home.path().toUtf8());
    QString problem;
    const QString text = writeFile(files.dir.filePath(QStringLiteral("bad.dat")), "not a file");
    EXPECT_TRUE(installDatabase(text, &problem).isEmpty());
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_TRUE(installedDatabases().isEmpty());

    const QString first = installDatabase(files.v4, &problem);
    ASSERT_FALSE(first.isEmpty()) << problem.toStdString();
    EXPECT_TRUE(first.startsWith(home.path() + QStringLiteral("/zorvelta/")));
    QFile copy(first), original(files.v4);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    // A second one a moment later lists first; nothing half-written is left in the folder.
    QFile(first).setFileTime(QDateTime::currentDateTime().addSecs(-60),
                             QFileDevice::FileModificationTime);
    const QString second = installDatabase(files.v6, &problem);
    ASSERT_FALSE(second.isEmpty()) << problem.toStdString();
    EXPECT_EQ(installedDatabases(), (QStringList{second, first}));
}

} // namespace
