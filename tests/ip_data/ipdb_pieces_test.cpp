// The IPDB database read in pieces, as a job of a few addresses reads it: the same answers as
// from the copy, a file cut short under it is a damaged lookup, and little of the file is read.
#include "ip_data/answer_rows.h"
#include "ip_data/ip_database.h"
#include "ipdb_writer.h"
#include "real_ip_database.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Writes a three-network IPDB file into the temporary directory with the test writer and returns
// its path, so the file lives only as long as dir does. Records may carry fewer values than the
// writer's fields: the second carries three, the third five.
QString smallDatabase(const QTemporaryDir& dir) {
    IpdbWriter writer;
    writer.add(IpdbWriter::V4(1, 2, 4, 0), 24, {"中国", "北京", "北京"});
    writer.add(IpdbWriter::V4(8, 8, 8, 0), 24, {"美国", "", ""});
    writer.add(IpdbWriter::V4(202, 106, 0, 0), 16, {"中国", "北京", "北京", "", "联通"});
    const QString path = dir.filePath(QStringLiteral("small.ipdb"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writer.build().bytes);
    return path;
}

const char* const kAddresses[] = {"1.2.4.8", "8.8.8.8",        "202.106.7.1",
                                  "9.9.9.9", "::ffff:8.8.8.8", "2001:db8::1"};

TEST(IpdbPieces, AnswerAsTheCopyDoes) {
    QTemporaryDir dir;
    const QString path = smallDatabase(dir);
    // The same file is opened twice: once copied whole, once read in pieces from the open file as
    // lookups need them.
    IpDatabase copy(path), pieces(path, ByteSource::Access::Pieces);
    ASSERT_EQ(copy.state(), IpDatabase::State::Ready) << copy.problem().toStdString();
    ASSERT_EQ(pieces.state(), IpDatabase::State::Ready) << pieces.problem().toStdString();
    DatabaseAnswers fromCopy(*copy.reader()), fromPieces(*pieces.reader());
    for (const char* text : kAddresses) {
        SCOPED_TRACE(text);
        const IpAddress address = *parseIpAddress(text);
        const DatabaseAnswers::Answer a = fromCopy.lookup(address);
        const DatabaseAnswers::Answer b = fromPieces.lookup(address);
        ASSERT_FALSE(b.damaged) << b.damage.toStdString();
        EXPECT_EQ(a.columns->location, b.columns->location);
        EXPECT_EQ(a.sameAnswerLength, b.sameAnswerLength);
        EXPECT_EQ(a.networkPrefixLength, b.networkPrefixLength);
    }
}

// The database is opened before any cut, so the pieces reader meets the shorter file only at
// lookup time. A fresh DatabaseAnswers is made after every cut.
TEST(IpdbPieces, AFileCutShortUnderItIsADamagedLookupNotACrash) {
    QTemporaryDir dir;
    const QString path = smallDatabase(dir);
    IpDatabase pieces(path, ByteSource::Access::Pieces);
    ASSERT_EQ(pieces.state(), IpDatabase::State::Ready);
    const qint64 size = QFileInfo(path).size();
    // Cut after the header and the tree's first nodes, then to nothing.
    for (const qint64 cut : {size - 40, size / 2, qint64(0)}) {
        SCOPED_TRACE(cut);
        ASSERT_EQ(truncate(QFile::encodeName(path).constData(), cut), 0);
        DatabaseAnswers answers(*pieces.reader());
        bool damaged = false;
        for (const char* text : kAddresses) {
            const DatabaseAnswers::Answer answer = answers.lookup(*parseIpAddress(text));
            if (answer.damaged) {
                damaged = true;
                EXPECT_FALSE(answer.damage.isEmpty());
            }
        }
        // At every cut, at least one of the six lookups must come back damaged; not all must,
        // since a lookup that ends before the missing bytes still answers.
        EXPECT_TRUE(damaged);
    }
}

// Reads the rchar counter from /proc/self/io on Linux: the bytes this whole process has read
// through read-like system calls so far. Returns 0 when the file cannot be opened or has no such
// line.
uint64_t bytesReadByProcess() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toULongLong();
    return 0;
}

// zorvelta ip ADDRESS: a few addresses read a few kilobytes of the 40 MB file; the windows and
// long jobs still copy it whole.
TEST(IpdbPieces, AFewAddressesReadLittleOfTheRealDatabase) {
    SKIP_WITHOUT_REAL_IP_DATABASE();
    const uint64_t size = uint64_t(QFileInfo(realIpDatabasePath()).size());
    for (const auto access : {ByteSource::Access::Pieces, ByteSource::Access::Copy}) {
        const uint64_t before = bytesReadByProcess();
        IpDatabase database(realIpDatabasePath(), access);
        ASSERT_EQ(database.state(), IpDatabase::State::Ready);
        DatabaseAnswers answers(*database.reader());
        for (const char* text : {"8.8.8.8", "202.106.0.20", "2400:3200::1"}) {
            const DatabaseAnswers::Answer answer = answers.lookup(*parseIpAddress(text));
            ASSERT_FALSE(answer.damaged);
            EXPECT_TRUE(answer.columns->found) << text;
        }
        // The counter is sampled just before the database is opened, so the difference covers the
        // open and the three lookups.
        const uint64_t read = bytesReadByProcess() - before;
        // Reading in pieces must stay under 64 KiB for three lookups, while the copy must have
        // read at least the whole file.
        if (access == ByteSource::Access::Pieces)
            EXPECT_LT(read, 64 * 1024u) << "of " << size;
        else
            EXPECT_GE(read, size);
    }
}

} // namespace
