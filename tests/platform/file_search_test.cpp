/*
 * Tests file-name wildcard matching and FileSearch, which returns a folder's files matching a
 * path-plus-pattern one at a time. start() gives the first name and next() each one after it, with
 * an empty string once the list is done. Wildcards follow Windows rules and ignore case.
 */
#include "platform/file_search.h"

#include "test_pictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// '*' may match nothing, so "*.jpg" takes ".jpg" and "*.*" takes "no-dot". '?' needs exactly one
// character, and the whole name must match, so "a.jpg.bak" fails.
TEST(FileSearch, WildcardsMatchLikeWindowsIgnoringCase) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.jpg", "a.jpg", true},      {"*.jpg", "A.JPG", true},
        {"*.JPG", "photo.Jpg", true},  {"*.gif", "图片 副本.GIF", true},
        {"*.jpg", ".jpg", true},       {"*.jpg", "a.jpeg", false},
        {"*.jpg", "a.jpg.bak", false}, {"*.jpg", "a.jp", false},
        {"*.jpg", "ajpg", false},      {"a?c.*", "abc.txt", true},
        {"a?c.*", "ac.txt", false},    {"*a*b", "xxaxxaxb", true},
        {"*a*b", "xxaxxbc", false},    {"*", "anything", true},
        {"*.*", "no-dot", true},       {"*.*", "a.b", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesWildcard(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)),
                  c.matches)
            << c.pattern << " vs " << c.name;
}

TEST(FileSearch, GivesMatchingFileNamesSortedThenEmpty) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"b.JPG", "C.jpg", "a.jpg", "notes.txt", "a.jpeg"})
        touch(dir.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg"))); // not a file: left out

    FileSearch search;
    QStringList found;
    // Each non-empty name is a hit, and the empty string ends the walk.
    for (QString name = search.start(dir.path() + "/*.jpg"); !name.isEmpty(); name = search.next())
        found << name;
    // The order ignores case, so C.jpg comes after b.JPG. a.jpeg is left out because its extension
    // only begins with jpg.
    EXPECT_EQ(found, (QStringList{"a.jpg", "b.JPG", "C.jpg"}));
    EXPECT_EQ(search.next(), QString()); // stays at the end

    // A new start replaces the search held; a closed search gives nothing more.
    EXPECT_EQ(search.start(dir.path() + "/*.txt"), QString("notes.txt"));
    EXPECT_EQ(search.start(dir.path() + "/*.jpg"), QString("a.jpg"));
    search.close();
    EXPECT_EQ(search.next(), QString());

    // A folder that does not exist gives an empty name from start() itself.
    EXPECT_EQ(search.start(dir.path() + "/no-such-folder/*.jpg"), QString());
}
