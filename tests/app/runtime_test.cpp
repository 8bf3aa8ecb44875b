#include "app/runtime.h"
#include "app/scratch_folder.h"
#include "scoped_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The folder exists, is a real folder (no link), belongs to us and nobody else may enter it.
bool isPrivateFolder(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

} // namespace

TEST(Files, WriteFileReplacesWholeAndReadFileGivesEmptyWhenUnreadable) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.bin");
    EXPECT_TRUE(WriteFile(path, "first, longer content"));
    EXPECT_TRUE(WriteFile(path, "second"));
    EXPECT_EQ(ReadFile(path), "second");
    EXPECT_EQ(ReadFile(dir.filePath("missing")), QByteArray());
    EXPECT_FALSE(WriteFile(dir.filePath("no/such/folder/x"), "x"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no")));
    // Only the final file is left behind: no temporary names.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.bin"});
}

TEST(Files, ScratchFolderIsPrivate) {
    ScratchFolder owner;
    const QString scratch = getScratchFolder(owner);
    ASSERT_FALSE(scratch.isEmpty());
    EXPECT_FALSE(scratch.endsWith('/'));
    const QFileInfo info(scratch);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

// Where the usual scratch folder cannot serve, the run gets a fresh private folder of its own
// in the temporary folder, the same for every call and every thread, which goes with what it
// holds when its owner ends; the usual place is left as it was found.
TEST(Files, UnusableScratchFolderGivesWayToAPrivateOneGoneWithItsOwner) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString temp = dir.filePath("temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    const ScopedEnv tempDir("TMPDIR", QFile::encodeName(temp));

    ASSERT_TRUE(WriteFile(dir.filePath("file"), "a file where the folder should be"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("ours")));
    ASSERT_TRUE(QFile::link(dir.filePath("ours"), dir.filePath("link")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("shared")));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("shared")).constData(), 0777), 0);
    const struct {
        const char* what;
        QString usual;
    } cases[] = {
        {"a file in its place", dir.filePath("file")},
        {"a link to a folder", dir.filePath("link")},
        {"a folder others may write into", dir.filePath("shared")},
        {"a folder that cannot be made", dir.filePath("missing/scratch")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnv usual("ZORVELTA_SCRATCH_DIR", QFile::encodeName(c.usual));
        QString fallback;
        {
            ScratchFolder owner;
            std::vector<QString> seen(4);
            std::vector<std::thread> threads;
            for (QString& path : seen)
                threads.emplace_back([&owner, &path] { path = getScratchFolder(owner); });
            for (std::thread& thread : threads)
                thread.join();
            fallback = seen[0];
            EXPECT_TRUE(fallback.startsWith(temp + "/zorvelta-")) << fallback.toStdString();
            EXPECT_TRUE(isPrivateFolder(fallback));
            for (const QString& path : seen)
                EXPECT_EQ(path, fallback);
            EXPECT_EQ(getScratchFolder(owner), fallback);
            EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
            EXPECT_TRUE(WriteFile(fallback + "/temp1.jpg", "canvas"));
        }
        EXPECT_FALSE(QFileInfo::exists(fallback));
        EXPECT_TRUE(QDir(temp).isEmpty());
    }
    EXPECT_EQ(ReadFile(dir.filePath("file")), "a file where the folder should be");
    EXPECT_TRUE(QFileInfo(dir.filePath("link")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath("shared")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));

    // A usable usual folder is made private and kept after the run; no stand-in is made.
    const QString usualPath = dir.filePath("usual");
    const ScopedEnv usual("ZORVELTA_SCRATCH_DIR", QFile::encodeName(usualPath));
    {
        ScratchFolder owner;
        EXPECT_EQ(getScratchFolder(owner), usualPath);
    }
    EXPECT_TRUE(isPrivateFolder(usualPath));
    EXPECT_TRUE(QDir(temp).isEmpty());
}
