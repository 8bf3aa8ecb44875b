#include "app/runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    const QString scratch = GetScratchFolder();
    ASSERT_FALSE(scratch.isEmpty());
    EXPECT_FALSE(scratch.endsWith('/'));
    const QFileInfo info(scratch);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}
