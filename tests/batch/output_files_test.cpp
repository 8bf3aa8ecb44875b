#include "app/runtime.h"
#include "batch/output_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace {

// The one " (N)" rule of every output that must not replace a file: the batch's claims, the
// resizer's names within a run and its rename templates.
TEST(NumberedName, PutsTheNumberBeforeTheExtension) {
    const struct {
        const char* path;
        int number;
        const char* expected;
    } cases[] = {
        {"/a/photo.jpg", 2, "/a/photo (2).jpg"},
        {"/a/in.place.png", 2, "/a/in.place (2).png"},
        {"/a/noext", 2, "/a/noext (2)"},
        {"/a/.hidden", 2, "/a/.hidden (2)"},
        {"/a/.hidden.jpg", 2, "/a/.hidden (2).jpg"},
        {"rel/x.y/z", 2, "rel/x.y/z (2)"},
        {"a/b.c/name", 3, "a/b.c/name (3)"},
        {"a/.profile", 2, "a/.profile (2)"},
        {"photo.jpg", 2, "photo (2).jpg"},
        // A number already there is part of the name.
        {"/a/photo (3).jpg", 2, "/a/photo (3) (2).jpg"},
        {"/a/trailing.", 2, "/a/trailing (2)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberedName(c.path, c.number), c.expected) << c.path;
}

// Two writers claiming the same names at the same moment never take each other's files.
TEST(CommitPending, ClaimsNamesExclusivelyUnderContention) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("same.jpg");
    constexpr int kEach = 40;
    const auto writer = [&](char tag) {
        for (int i = 0; i < kEach; ++i) {
            QString error;
            const PendingFile file =
                writePending(target, QByteArray(1, tag) + QByteArray::number(i), false, &error);
            ASSERT_TRUE(file.ok()) << error.toStdString();
            ASSERT_FALSE(commitPending(file).path.isEmpty());
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(names.size(), 2 * kEach);
    QSet<QByteArray> contents;
    for (const QString& name : names)
        contents.insert(ReadFile(dir.filePath(name)));
    EXPECT_EQ(contents.size(), 2 * kEach); // every write kept
}

// A new output gets the permissions any new file gets, not a private temporary's.
TEST(WritePending, GivesTheUsualPermissionsAndLeavesNothingOnDiscard) {
    QTemporaryDir dir;
    const mode_t mask = ::umask(022);
    QString error;
    const PendingFile file = writePending(dir.filePath("p.png"), "x", false, &error);
    ::umask(mask);
    ASSERT_TRUE(file.ok()) << error.toStdString();
    const CommittedFile committed = commitPending(file);
    ASSERT_EQ(committed.path, dir.filePath("p.png"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(committed.path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    const PendingFile dropped = writePending(dir.filePath("q.png"), "y", false, &error);
    discardPending(dropped);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"p.png"});

    // A folder that is not there is named.
    const PendingFile nowhere = writePending(dir.filePath("none/r.png"), "z", false, &error);
    EXPECT_FALSE(nowhere.ok());
    EXPECT_TRUE(error.contains("none/r.png")) << error.toStdString();
}

} // namespace
