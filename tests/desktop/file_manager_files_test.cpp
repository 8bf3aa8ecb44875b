// The new folder of a quick resize, and the Thunar actions file edited as text.
#include "cli/file_manager_entries.h"
#include "cli/quick_folder.h"
#include "cli/quick_presets.h"
#include "cli/thunar_actions.h"
#include "test_pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The first call takes the plain name. The second finds that name taken and 朋友圈 (2) taken by a
// file, so it uses (3) and leaves the file untouched.
TEST(QuickFolderTest, BesideThePicturesNumberedWhenTakenNeverAnExistingOne) {
    QTemporaryDir dir;
    const QString photo = dir.filePath("p.jpg");
    touch(photo);
    // A file of the preset's name is as taken as a folder.
    touch(dir.filePath("朋友圈 (2)"));
    const QuickFolder first = makeQuickFolder({photo}, QStringLiteral("朋友圈"));
    const QuickFolder second = makeQuickFolder({photo}, QStringLiteral("朋友圈"));
    EXPECT_EQ(first.path, dir.filePath("朋友圈"));
    EXPECT_EQ(second.path, dir.filePath("朋友圈 (3)"));
    EXPECT_TRUE(QFileInfo(second.path).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath("朋友圈 (2)")).isFile());
    // A chosen folder gets the new one inside it; a "/" in a name cannot make a path.
    const QuickFolder inFolder = makeQuickFolder({dir.path()}, QStringLiteral("a/b"));
    EXPECT_EQ(inFolder.path, dir.filePath("a-b"));
    // With no paths there is no place to put the folder, so an error comes back.
    EXPECT_FALSE(makeQuickFolder({}, QStringLiteral("x")).error.isEmpty());
}

TEST(QuickFolderTest, UnwritablePlaceIsSaid) {
    // Root ignores the folder's mode, so the refusal this test expects would never happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    QTemporaryDir dir;
    // Read and enter only, with no write, so no folder can be made inside it.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const QuickFolder made = makeQuickFolder({dir.path()}, QStringLiteral("x"));
    // Write permission is given back before the checks, so QTemporaryDir can still remove the
    // folder even if an expectation fails.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(made.path.isEmpty());
    EXPECT_TRUE(made.error.contains(dir.path()));
}

TEST(FileManagerEntriesTest, OneQuickEntryAPresetAfterTheTwoTools) {
    const QList<FileManagerEntry> entries = fileManagerEntries();
    // The two fixed tools come first, then one quick entry for each preset, in the presets' order.
    ASSERT_EQ(entries.size(), 2 + quickPresets().size());
    EXPECT_EQ(entries[0].words, QStringList{"--resizer"});
    EXPECT_TRUE(entries[0].folders && !entries[0].pictures);
    EXPECT_EQ(entries[1].words, QStringList{"--composer"});
    EXPECT_TRUE(!entries[1].folders && entries[1].pictures);
    for (qsizetype i = 0; i < quickPresets().size(); ++i)
        EXPECT_EQ(entries[2 + i].words, (QStringList{"quick-resize", quickPresets()[i]}));
    // Single-quote quoting: an inner quote closes the quoted run, adds an escaped quote, then
    // opens a new run.
    EXPECT_EQ(shellQuoted("it's"), "'it'\\''s'");
}

TEST(ThunarActionsTest, AddedThenRemovedGivesTheFileBackByteForByte) {
    // A user's file in its own style: CRLF line ends, tab indents, an escaped ampersand, non-ASCII
    // text, odd spacing and a comment after the root, all of which the round trip must keep.
    const QByteArray theirs = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<actions>\r\n"
                              "<action>\r\n\t<icon>utilities-terminal</icon>\r\n\t<name>终端 &amp; "
                              "more</name>\r\n\t<unique-id>1-1</unique-id>\r\n\t<command>exo-open "
                              "%f</command>\r\n</action>\r\n  </actions>\r\n<!-- trailing -->";
    // Three shapes: the rich file, the empty file the code itself produces, and a one-line file
    // with no declaration.
    const QList<QByteArray> files{theirs, emptyThunarActions(),
                                  "<actions><action><unique-id>9</unique-id></action></actions>"};
    const QList<FileManagerEntry> entries = fileManagerEntries();
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.toStdString());
        // The program path has a space in it, so the command must quote it.
        const QByteArray added = withZorveltaActions(file, entries, "/opt/my zorvelta/zorvelta");
        ASSERT_FALSE(added.isEmpty());
        EXPECT_EQ(added.count("<unique-id>zorvelta-"), entries.size());
        EXPECT_TRUE(added.contains("'/opt/my zorvelta/zorvelta' '--resizer' -- %F"));
        EXPECT_TRUE(added.contains("<directories/>"));
        EXPECT_EQ(withoutZorveltaActions(added), file);
        // Their actions stay in order, before ours.
        EXPECT_LT(added.indexOf("<unique-id>"), added.indexOf("<unique-id>zorvelta-") + 1);
    }
    // A self-closed root gives an empty result, the same empty that the ASSERT above rules out for
    // the other files.
    EXPECT_TRUE(withZorveltaActions("<actions/>", entries, "z").isEmpty());
}

} // namespace
