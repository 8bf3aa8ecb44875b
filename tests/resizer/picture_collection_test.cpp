#include "resizer/picture_collection.h"

#include "test_pictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The collection goes by names only, so empty files stand for the pictures here.

TEST(CollectPictures, JpegThenGifThenBmpEachWithTheFolderAndSeparator) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Made in an order unlike the expected one; upper-case and .jpeg extensions count too.
    for (const char* name : {"z.bmp", "m.GIF", "0.bmp", "c.jpg", "a.JPG", "b.Jpeg", "notes.txt",
                             "pic.png", "x.bmp.txt", "gif"})
        touch(dir.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));

    const QString f = dir.path();
    const QStringList expected = {f + "/a.JPG", f + "/b.Jpeg", f + "/c.jpg",
                                  f + "/m.GIF", f + "/0.bmp",  f + "/z.bmp"};
    QStringList list{"left over from before"};
    CollectPictures(list, f);
    EXPECT_EQ(list, expected);

    // A second run gives the same list, not two copies.
    CollectPictures(list, f);
    EXPECT_EQ(list, expected);

    // A folder text ending in the separator is used as it stands: "//" at the join.
    CollectPictures(list, f + "/");
    ASSERT_EQ(list.size(), expected.size());
    EXPECT_EQ(list.first(), f + "//a.JPG");
    for (const QString& path : list)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

TEST(CollectPictures, EmptyOrMissingFolderGivesAnEmptyList) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath("readme.txt"));
    for (const QString& folder : {dir.path(), dir.path() + "/missing"}) {
        QStringList list{dir.path() + "/old.jpg"};
        CollectPictures(list, folder);
        EXPECT_TRUE(list.isEmpty()) << folder.toStdString();
    }
}
