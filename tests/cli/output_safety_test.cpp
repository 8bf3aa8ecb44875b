// What a run leaves in its folders when it is killed, stopped by a signal, pointed at its own
// pictures or run on a file system that lacks unnamed files, exclusive renames or hard links.
#include "app/runtime.h"
#include "program_run.h"
#include "test_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class OutputSafety : public ProgramTest {
protected:

    // The file system the program sees lacks what refuse lists (see file_system_shim.cpp).
    void lacking(const QString& refuse) {
        extraEnvironment_.insert("LD_PRELOAD", QStringLiteral(ZORVELTA_FS_SHIM));
        extraEnvironment_.insert("ZORVELTA_SHIM_REFUSE", refuse);
        extraEnvironment_.insert("ZORVELTA_SHIM_LOG", shimLog());
        // The sanitizer build's runtime may not come first once the shim is preloaded.
        extraEnvironment_.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0:"
                                            "verify_asan_link_order=0");
    }
    QString shimLog() const { return dir_.filePath("shim.log"); }
    QStringList refusedCalls() const {
        QFile log(shimLog());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        const QStringList calls = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        return QStringList(QSet<QString>(calls.begin(), calls.end()).values());
    }

    // signalAtFirstOutput: sent once the first file is named on standard output.
    Finished run(const QStringList& arguments, int signalAtFirstOutput = 0) {
        if (!signalAtFirstOutput)
            return runProgram(arguments);
        return runProgram(arguments, [signalAtFirstOutput](QProcess& process) {
            ::kill(pid_t(process.processId()), signalAtFirstOutput);
        });
    }

    // Many pictures, large and small by turns, so that small ones wait finished behind a large
    // one: at any moment of the run some outputs are written but not yet named.
    QString alternatingPictures(int count) {
        const QString source = folder("source");
        const QImage large = bands(2400, 1800, {0xffcc2222, 0xff22cc22, 0xff2222cc});
        const QImage small = bands(64, 48, {0xff336699, 0xffffffff});
        for (int i = 0; i < count; ++i)
            savePicture(i % 2 ? small : large, source + QString("/p%1.jpg").arg(i, 3, 10, QChar('0')));
        return source;
    }

    static QStringList hiddenIn(const QString& folder) {
        return QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden | QDir::System);
    }
    static QStringList filesIn(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

const QStringList kResizeKeep{"--names", "keep", "--format", "png",
                              "--mode",  "fit",  "--size",   "300x300"};

// Killed outright, a run leaves no hidden file behind: outputs have no name until they are whole.
TEST_F(OutputSafety, AKilledRunLeavesNothingHidden) {
    const QString source = alternatingPictures(40);
    const QString target = folder("target");
    const Finished killed = run(QStringList{"resize", source, target} + kResizeKeep, SIGKILL);
    EXPECT_TRUE(killed.crashed);
    EXPECT_EQ(hiddenIn(target), QStringList());
    EXPECT_FALSE(filesIn(target).isEmpty()); // it had got going
}

// Without unnamed files the outputs have short temporary names, locked while they are written:
// what a killed run left, and older versions' leftovers, go at the next run in that folder;
// a file another run still holds stays.
TEST_F(OutputSafety, LeftoversOfAKilledRunGoAtTheNextRunAndALiveOneStays) {
    lacking("tmpfile");
    const QString source = alternatingPictures(40);
    const QString target = folder("target");
    run(QStringList{"resize", source, target} + kResizeKeep, SIGKILL);
    EXPECT_TRUE(refusedCalls().contains("tmpfile"));

    saveBytes("old", target + "/.p000.jpg.0badf00d.part"); // as an earlier version left them
    saveBytes("live", target + "/.zv-12345678.part");
    const QByteArray live = QFile::encodeName(target + "/.zv-12345678.part");
    const int held = ::open(live.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const Finished again = run(QStringList{"resize", source, target, "--existing", "replace"} +
                            kResizeKeep);
    ::close(held);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(hiddenIn(target), QStringList{".zv-12345678.part"});
    EXPECT_EQ(filesIn(target).size(), 41);
}

// Network and FUSE mounts: without unnamed files, exclusive renames or hard links, a name is
// claimed by creating it; outputs that keep their names are still written, never over a file.
TEST_F(OutputSafety, FileSystemsWithoutLinksStillKeepNames) {
    const struct {
        const char* refuse;
    } cases[] = {{"tmpfile,renameat2,link"}, {"renameat2,link"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refuse);
        QFile::remove(shimLog());
        lacking(c.refuse);
        const QString source = dir_.filePath(QString("source-%1").arg(c.refuse));
        QDir().mkpath(source);
        savePicture(bands(80, 60, {0xffcc2222}), source + "/a.jpg");
        savePicture(bands(60, 80, {0xff22cc22}), source + "/b.png");
        const QString target = dir_.filePath(QString("target-%1").arg(c.refuse));
        QDir().mkpath(target);
        saveBytes("mine", target + "/a.jpg");

        const Finished ended = run({"resize", source, target, "--all-formats", "--names", "keep",
                                 "--existing", "keep", "--mode", "fit", "--size", "40x40"});
        EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
        for (const QString& call : QString(c.refuse).split(','))
            EXPECT_TRUE(refusedCalls().contains(call)) << call.toStdString();
        EXPECT_EQ(filesIn(target), (QStringList{"a (2).jpg", "a.jpg", "b.jpg"}));
        EXPECT_EQ(ReadFile(target + "/a.jpg"), "mine");
        EXPECT_EQ(decode(target + "/a (2).jpg").size(), QSize(40, 30));
        EXPECT_EQ(decode(target + "/b.jpg").size(), QSize(30, 40));
    }
}

// A disk that cannot flush what was written: no output takes its name, none is left hidden,
// and the run ends in failure naming the write.
TEST_F(OutputSafety, AFailedFlushNamesNoFile) {
    lacking("fsync");
    const QString source = folder("source");
    savePicture(bands(80, 60, {0xffcc2222}), source + "/a.jpg");
    savePicture(bands(60, 80, {0xff22cc22}), source + "/b.jpg");
    const QString target = folder("target");
    const Finished ended = run(QStringList{"resize", source, target} + kResizeKeep);
    EXPECT_TRUE(refusedCalls().contains("fsync"));
    EXPECT_EQ(ended.exitCode, 1) << ended.err.toStdString();
    EXPECT_TRUE(ended.err.contains(QStringLiteral("无法写入"))) << ended.err.toStdString();
    EXPECT_EQ(filesIn(target), QStringList());
}

// SIGTERM and SIGHUP end a run as Ctrl+C does: stopped, said, and every file left whole.
TEST_F(OutputSafety, TermAndHangUpStopTheRunLikeAnInterrupt) {
    const QString source = alternatingPictures(40);
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const QString target = folder(QString("target-%1").arg(signal));
        const Finished ended = run(QStringList{"resize", source, target} + kResizeKeep, signal);
        ASSERT_FALSE(ended.crashed);
        EXPECT_EQ(ended.exitCode, 1);
        EXPECT_TRUE(ended.err.contains("批处理已停止")) << ended.err.toStdString();
        const QStringList left = filesIn(target);
        EXPECT_LT(left.size(), 40);
        EXPECT_EQ(left.size(), ended.out.split('\n', Qt::SkipEmptyParts).size());
        for (const QString& name : left)
            EXPECT_FALSE(decode(target + "/" + name).isNull()) << name.toStdString();
    }
}

// A name of 80 Chinese characters (244 bytes with its extension) is written: temporary names
// are short whatever the final one.
TEST_F(OutputSafety, LongNamesAreWritten) {
    const QString source = folder("source");
    const QString target = folder("target");
    const QString name = QString(80, QChar(0x6C34)) + ".jpg"; // 水水水…
    ASSERT_EQ(QFile::encodeName(name).size(), 244);
    savePicture(bands(80, 60, {0xff336699}), source + "/" + name);
    for (const char* refuse : {"", "tmpfile"}) {
        if (*refuse)
            lacking(refuse);
        const Finished ended = run({"resize", source, target, "--names", "keep", "--existing",
                                 "replace", "--mode", "fit", "--size", "40x40"});
        EXPECT_EQ(ended.exitCode, 0) << refuse << ended.err.toStdString();
        EXPECT_EQ(filesIn(target), QStringList{name});
    }
}

// A run never writes over its own pictures: a target that is the source folder (or inside it,
// with subfolders) is refused before anything is written, naming both; numbered names are
// refused only where a picture bears one.
TEST_F(OutputSafety, TargetsThatHoldTheRunsOwnPicturesAreRefused) {
    const QString source = folder("photos");
    savePicture(bands(80, 60, {0xffcc2222}), source + "/a.jpg");
    savePicture(bands(80, 60, {0xff22cc22}), source + "/b.jpg");
    QDir().mkpath(source + "/inner");
    const QByteArray original = ReadFile(source + "/a.jpg");

    const struct {
        QStringList arguments;
        QString named; // the target the message names
    } refused[] = {
        {{"resize", source, source, "--names", "keep"}, source},
        {{"resize", source, source + "/", "--names", "keep", "--existing", "keep"}, source},
        {{"resize", source, source + "/inner", "--names", "keep", "--recursive"},
         source + "/inner"},
        {{"watermark", "--text", "x", "--out", source, source + "/a.jpg"}, source},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Finished ended = run(c.arguments);
        EXPECT_EQ(ended.exitCode, 2);
        EXPECT_TRUE(ended.err.contains(c.named)) << ended.err.toStdString();
        EXPECT_EQ(ReadFile(source + "/a.jpg"), original);
        EXPECT_EQ(filesIn(source), (QStringList{"a.jpg", "b.jpg"}));
        EXPECT_EQ(filesIn(source + "/inner"), QStringList());
    }

    // The designed numbered names cannot meet a.jpg and b.jpg ...
    const Finished numbered = run({"resize", source, source});
    EXPECT_EQ(numbered.exitCode, 0) << numbered.err.toStdString();
    EXPECT_EQ(filesIn(source), (QStringList{"1_1.jpg", "2_1.jpg", "a.jpg", "b.jpg"}));
    // ... but a second run would take its own earlier outputs for pictures and write over them.
    const Finished again = run({"resize", source, source});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_TRUE(again.err.contains("1_1.jpg")) << again.err.toStdString();
}

} // namespace
