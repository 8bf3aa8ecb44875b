/*
 * Tests FileDialog and the SelectMultipleFiles helper. FileDialog keeps an OPENFILENAMEA record
 * that Setup fills and Show hands to a scripted desktop. Setup turns optional switches and texts
 * into record fields and flag bits, and switches it is not given keep their earlier values. Show
 * fills in the size, flags and file buffer, asks the desktop, joins the chosen paths with ';' into
 * the caller's byte array, and then drops its buffers. WatchingDesktop runs a hook while the
 * dialog is open, so a test can copy the record at the moment the desktop sees it.
 */
#include "byte_texts.h"
#include "platform/win32/open_file_name.h"
#include "platform/win32/window_handle.h"
#include "scripted_desktop.h"
#include "watermark/file_dialog.h"
#include "watermark/multi_file_selection.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <array>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A scripted person who can also look at the program's state while the dialog is open.
class WatchingDesktop : public ScriptedDesktop {
public:
    // Runs whileOpen before the scripted answer is taken, so whatever it records reflects the
    // dialog state during the call, not after Show has cleaned up.
    FileDialogResult showFileDialog(const FileDialogRequest& request) override {
        // Run from a copy: the action may replace or clear itself.
        if (const std::function<void()> action = whileOpen)
            action();
        return ScriptedDesktop::showFileDialog(request);
    }
    // An empty function means nothing extra happens while the dialog is open.
    std::function<void()> whileOpen;
};

// Reads the six flag fields in the same order setSwitches takes its switches, so index i in both
// arrays refers to one switch.
std::array<uint32_t, 6> flagFields(const FileDialog& dialog) {
    return {dialog.createPromptFlag,  dialog.fileMustExistFlag, dialog.overwritePromptFlag,
            dialog.pathMustExistFlag, dialog.noChangeDirFlag,   dialog.multiSelectFlag};
}

void setSwitches(FileDialog& dialog, const std::array<std::optional<bool>, 6>& s) {
    // The six optionals fill Setup's switch arguments in flagFields order; the four leading
    // filter, index, folder and extension arguments are left out.
    dialog.Setup({}, {}, {}, {}, s[0], s[1], s[2], s[3], s[4], s[5]);
}

// The answers in these tests name folders that need not exist, so the path check is off.
void setupWithoutPathCheck(FileDialog& dialog, bool multiSelect) {
    dialog.Setup({}, {}, {}, {}, {}, {}, {}, /*pathMustExist=*/false, {}, multiSelect);
}

TEST(FileDialog, SwitchesSetTheirFlagsAndLeftOutOnesKeepThem) {
    ScriptedDesktop desktop;
    const FileDialog fresh(desktop);
    // A fresh dialog already has the first four bits set; only the no-change-dir and multi-select
    // fields start at 0.
    const std::array<uint32_t, 6> defaults = {0x2000, 0x1000, 2, 0x800, 0, 0};
    const std::array<uint32_t, 6> bits = {0x2000, 0x1000, 2, 0x800, 8, 0x200};
    EXPECT_EQ(flagFields(fresh), defaults);
    // lStructSize stays 0 until Show; FlagsWordOfEachMode sees 76 while the dialog is open.
    EXPECT_EQ(fresh.dialogRecord->lStructSize, 0u);
    EXPECT_TRUE(fresh.dialogRecord->lpstrFilter.isNull());
    EXPECT_TRUE(fresh.lastFileBuffer.isNull());

    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        FileDialog dialog(desktop);
        setSwitches(dialog, {true, true, true, true, true, true});
        EXPECT_EQ(flagFields(dialog), bits);

        // Only switch i is given; the other five are left out and must keep their bits.
        std::array<std::optional<bool>, 6> only{};
        only[i] = false;
        setSwitches(dialog, only);
        std::array<uint32_t, 6> expected = bits;
        expected[i] = 0;
        EXPECT_EQ(flagFields(dialog), expected);

        // A bare Setup passes no switches, so all six fields must survive it unchanged.
        dialog.Setup();
        EXPECT_EQ(flagFields(dialog), expected) << "left-out switches keep their fields";

        only[i] = true;
        setSwitches(dialog, only);
        EXPECT_EQ(flagFields(dialog), bits);
    }
}

TEST(FileDialog, SetupBuildsTheFilterBytes) {
    struct Case {
        const char* name;
        std::optional<QByteArray> filterText;
        QByteArray bytes;
    };
    // Each description and pattern becomes a NUL-terminated piece and the list ends with one more
    // NUL. Every space is dropped, so " Bitmap  files " becomes "Bitmapfiles". A missing or empty
    // filter still yields the two closing NULs.
    const Case cases[] = {
        {"picture filter", G("图像文件|*.bmp|jpg|*.jpg"),
         G("图像文件") + B("\0*.bmp\0jpg\0*.jpg\0\0")},
        {"spaces everywhere", QByteArray(" Bitmap  files | *.bmp ;*.dib "),
         B("Bitmapfiles\0*.bmp;*.dib\0\0")},
        // 亅 is 0x81 0x7C in GBK: its second byte ends the description.
        {"GBK trail byte 0x7C", G("亅x|*.x"), B("\x81\0x\0*.x\0\0")},
        {"left out", std::nullopt, B("\0\0")},
        {"empty", QByteArray(""), B("\0\0")},
    };
    ScriptedDesktop desktop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialog dialog(desktop);
        // Only filterText is passed; index, folder, extension and switches are left out.
        dialog.Setup(c.filterText);
        EXPECT_EQ(dialog.dialogRecord->lpstrFilter, c.bytes);
    }
}

TEST(FileDialog, SetupFillsTheRecord) {
    struct Case {
        const char* name;
        std::optional<int32_t> filterIndex;
        uint32_t nFilterIndex;
    };
    // nFilterIndex is the given index plus one, while 0, -3 and a left-out index all give 1. For
    // example, 1 gives 2, and INT32_MAX gives 2147483648, which fits in the unsigned field.
    const Case cases[] = {
        {"left out", std::nullopt, 1},       {"0", 0, 1}, {"-3", -3, 1}, {"1", 1, 2},
        {"largest", INT32_MAX, 0x80000000u},
    };
    ScriptedDesktop desktop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialog dialog(desktop);
        dialog.Setup({}, c.filterIndex);
        EXPECT_EQ(dialog.dialogRecord->nFilterIndex, c.nFilterIndex);
    }

    FileDialog dialog(desktop);
    dialog.Setup({}, {}, G("/图片"), QByteArray("bmp"));
    // Setup also stores the program's module handle in the record.
    EXPECT_EQ(dialog.dialogRecord->hInstance, kProgramModuleHandle);
    EXPECT_EQ(dialog.dialogRecord->lpstrInitialDir, G("/图片"));
    EXPECT_EQ(dialog.dialogRecord->lpstrDefExt, QByteArray("bmp"));
    // Left-out folder and extension clear the earlier values instead of keeping them, unlike the
    // switches.
    dialog.Setup();
    EXPECT_TRUE(dialog.dialogRecord->lpstrInitialDir.isNull());
    EXPECT_TRUE(dialog.dialogRecord->lpstrDefExt.isNull());
}

TEST(FileDialog, FlagsWordOfEachMode) {
    struct Case {
        const char* name;
        std::array<std::optional<bool>, 6> switches;
        int32_t mode;
        std::optional<int32_t> enableHook;
        uint32_t flags;
    };
    const std::array<std::optional<bool>, 6> all = {true, true, true, true, true, true};
    std::array<std::optional<bool>, 6> multiSelect{};
    multiSelect[5] = true;
    // In both modes, the all-on word differs from the defaults word only by the no-change-dir and
    // multi-select bits, so create and must-exist add nothing when saving. An enableHook of 1
    // leaves the open word unchanged.
    const Case cases[] = {
        {"the composer's call", multiSelect, 1, 1, 0x880A02},
        {"save, defaults", {}, 1, std::nullopt, 0x880802},
        {"save ignores create and must-exist", all, 1, std::nullopt, 0x880A0A},
        {"open, defaults", {}, 0, std::nullopt, 0x883806},
        {"open with a hook asked for", {}, 0, 1, 0x883806},
        {"open, everything", all, 0, std::nullopt, 0x883A0E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchingDesktop desktop;
        FileDialog dialog(desktop);
        setSwitches(dialog, c.switches);
        OPENFILENAMEA seen;
        // Copies the record while the desktop holds the request, because Show clears its buffers
        // before returning.
        desktop.whileOpen = [&] { seen = *dialog.dialogRecord; };
        QByteArray names;
        // Mode 0 shows an open dialog and mode 1 a save dialog; UnconfirmedShowsLeaveTheNames
        // covers other modes.
        dialog.Show(std::nullopt, c.mode, names, std::nullopt, c.enableHook);
        ASSERT_EQ(desktop.fileDialogs.size(), 1);
        EXPECT_EQ(seen.Flags, c.flags);
        EXPECT_EQ(seen.lStructSize, 76u);
        EXPECT_EQ(desktop.fileDialogs[0].mode,
                  c.mode == 0 ? FileDialogRequest::Mode::Open : FileDialogRequest::Mode::Save);
    }
}

TEST(FileDialog, InitialNamesFillTheFileBuffer) {
    struct Case {
        const char* name;
        bool multiSelect;
        QByteArray fileNames;
        QByteArray buffer;
    };
    // Multi-select gets a 2049-byte buffer and single select a 257-byte one. Initial names are
    // copied up to 2048 or 256 bytes, ';' becomes NUL, and the rest is zero; for example,
    // "a.png;b.png" fills 11 bytes and 2038 zeros follow.
    const Case cases[] = {
        {"multiple, empty", true, "", zeros(2049)},
        {"single, empty", false, "", zeros(257)},
        {"two names", true, "a.png;b.png", B("a.png\0b.png") + zeros(2049 - 11)},
        {"longer than single", false, QByteArray(300, 'x'), QByteArray(256, 'x') + zeros(1)},
        {"longer than multiple", true, QByteArray(3000, 'y'), QByteArray(2048, 'y') + zeros(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchingDesktop desktop;
        FileDialog dialog(desktop);
        dialog.Setup({}, {}, {}, {}, {}, {}, {}, {}, {}, c.multiSelect);
        OPENFILENAMEA seen;
        desktop.whileOpen = [&] { seen = *dialog.dialogRecord; };
        QByteArray names = c.fileNames;
        dialog.Show(std::nullopt, 1, names);
        EXPECT_EQ(seen.lpstrFile, c.buffer);
        // nMaxFile covers the whole buffer, terminator included.
        EXPECT_EQ(seen.nMaxFile, uint32_t(c.buffer.size()));
        EXPECT_EQ(names, c.fileNames) << "cancelled: the names stay";
    }
}

TEST(FileDialog, JoinsTheSelection) {
    struct Case {
        const char* name;
        bool multiSelect;
        QStringList files;
        QByteArray fileNames;
    };
    // Paths come back ';'-joined in the order chosen. A root folder gives "/a;/b" with no doubled
    // separator, and a single file comes back as its path alone in either selection mode.
    const Case cases[] = {
        {"two files", true, {"/D/a", "/D/b"}, "/D/a;/D/b"},
        {"three files", true, {"/D/a", "/D/b", "/D/c"}, "/D/a;/D/b;/D/c"},
        {"folder ends in the separator", true, {"/a", "/b"}, "/a;/b"},
        {"one file, multiple selection on", true, {"/D/a"}, "/D/a"},
        {"one file, multiple selection off", false, {"/D/a"}, "/D/a"},
        {"names holding 0x7C",
         true,
         {"/图片/亅.png", "/图片/x|y.png"},
         G("/图片/亅.png;/图片/x|y.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchingDesktop desktop;
        desktop.answerFileDialog(c.files);
        FileDialog dialog(desktop);
        setupWithoutPathCheck(dialog, c.multiSelect);
        QByteArray names = "initial";
        // A confirmed Show returns nonzero and releases both file buffers before returning.
        EXPECT_NE(dialog.Show(std::nullopt, 1, names), 0);
        EXPECT_EQ(names, c.fileNames);
        EXPECT_TRUE(dialog.dialogRecord->lpstrFile.isNull());
        EXPECT_TRUE(dialog.lastFileBuffer.isNull());
    }
}

TEST(FileDialog, LetsEventsRunWhileJoining) {
    WatchingDesktop desktop;
    desktop.answerFileDialog({"/D/a", "/D/b"});
    FileDialog dialog(desktop);
    setupWithoutPathCheck(dialog, true);
    bool ran = false;
    // The queued call can run only if Show spins the event loop before it returns, since nothing
    // else in this test does.
    desktop.whileOpen = [&] {
        QMetaObject::invokeMethod(
            qApp, [&] { ran = true; }, Qt::QueuedConnection);
    };
    QByteArray names;
    dialog.Show(std::nullopt, 1, names);
    EXPECT_TRUE(ran);
}

TEST(FileDialog, UnconfirmedShowsLeaveTheNames) {
    struct Case {
        const char* name;
        int32_t mode;
        QStringList answer; // empty: cancelled
        bool dialogShown;
    };
    // Modes other than 0 and 1 return 0 without asking the desktop. A chosen path of 303 bytes
    // overflows the 257-byte single-select buffer, so that confirmed choice also returns 0.
    const Case cases[] = {
        {"mode 2", 2, {"/D/a"}, false},
        {"mode -1", -1, {"/D/a"}, false},
        {"cancelled", 1, {}, true},
        {"choice longer than the buffer", 0, {"/D/" + QString(300, 'n')}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDesktop desktop;
        desktop.answerOrCancelFileDialog(c.answer);
        FileDialog dialog(desktop);
        // Both existence checks are off, so only the mode, a cancel or the path length decides the
        // outcome.
        dialog.Setup({}, {}, {}, {}, {}, /*fileMustExist=*/false, {}, /*pathMustExist=*/false);
        QByteArray names = "keep;me";
        EXPECT_EQ(dialog.Show(std::nullopt, c.mode, names), 0);
        EXPECT_EQ(names, QByteArray("keep;me"));
        EXPECT_EQ(desktop.fileDialogs.size(), c.dialogShown ? 1 : 0);
        EXPECT_TRUE(dialog.dialogRecord->lpstrFile.isNull());
        EXPECT_TRUE(dialog.lastFileBuffer.isNull());
    }
}

TEST(FileDialog, SettingsLastAcrossShows) {
    QWidget owner;
    ScriptedDesktop desktop;
    desktop.cancelFileDialog();
    desktop.answerFileDialog({"/D/b.jpg"}, 1);
    FileDialog dialog(desktop);
    dialog.Setup(QByteArray("bmp|*.bmp|jpg|*.jpg"), 1, QByteArray("/D"), {}, {}, {}, {},
                 /*pathMustExist=*/false);
    QByteArray names;
    EXPECT_EQ(dialog.Show(GetWindowHandle(&owner), 1, names, G("另存为")), 0);
    EXPECT_NE(dialog.Show(std::nullopt, 1, names), 0);
    EXPECT_EQ(names, QByteArray("/D/b.jpg"));
    ASSERT_EQ(desktop.fileDialogs.size(), 2);
    // Setup's filter index and folder reach both requests, while owner and title come only from
    // the Show call that passed them.
    for (const FileDialogRequest& request : desktop.fileDialogs) {
        EXPECT_EQ(request.filterIndex, 1);
        EXPECT_EQ(request.initialDir, QStringLiteral("/D"));
    }
    EXPECT_EQ(desktop.fileDialogs[0].owner, &owner);
    EXPECT_EQ(desktop.fileDialogs[0].title, QStringLiteral("另存为"));
    EXPECT_EQ(desktop.fileDialogs[1].owner, nullptr) << "owner and title are per Show";
    EXPECT_TRUE(desktop.fileDialogs[1].title.isEmpty());
}

TEST(FileDialog, CopyHoldsItsOwnBuffers) {
    ScriptedDesktop desktop;
    FileDialog original(desktop);
    original.Setup(QByteArray("bmp|*.bmp"), 1, QByteArray("/D"), QByteArray("bmp"), false, {}, {},
                   {}, true, true);
    FileDialog copy = original;
    EXPECT_EQ(flagFields(copy), flagFields(original));

    // Running Setup again on the original with other values must leave the copy's record as it
    // was.
    original.Setup(QByteArray("gif|*.gif"), 0, QByteArray("/E"), QByteArray("gif"), true, {}, {},
                   {}, false, false);
    EXPECT_EQ(copy.dialogRecord->lpstrFilter, B("bmp\0*.bmp\0\0"));
    EXPECT_EQ(copy.dialogRecord->nFilterIndex, 2u);
    EXPECT_EQ(copy.dialogRecord->lpstrInitialDir, QByteArray("/D"));
    EXPECT_EQ(copy.dialogRecord->lpstrDefExt, QByteArray("bmp"));
    // The copy keeps createPromptFlag at 0 from the false switch, with the other five bits from
    // defaults and explicit switches.
    EXPECT_EQ(flagFields(copy), (std::array<uint32_t, 6>{0, 0x1000, 2, 0x800, 8, 0x200}));

    FileDialog second = copy;
    // Writing through the second copy's filter buffer checks that it shares no bytes with the copy
    // it came from.
    second.dialogRecord->lpstrFilter.data()[0] = 'X';
    EXPECT_EQ(copy.dialogRecord->lpstrFilter, B("bmp\0*.bmp\0\0"));
    EXPECT_NE(copy.dialogRecord.get(), original.dialogRecord.get());

    FileDialog assigned(desktop);
    // Assignment onto an existing dialog replaces its settings and also gives it separate buffers.
    assigned = copy;
    EXPECT_EQ(flagFields(assigned), flagFields(copy));
    assigned.dialogRecord->lpstrDefExt.data()[0] = 'X';
    EXPECT_EQ(copy.dialogRecord->lpstrDefExt, QByteArray("bmp"));
    EXPECT_EQ(assigned.dialogRecord->lpstrFilter, B("bmp\0*.bmp\0\0"));
}

// ---- The 多文件选择 button ----

// An open dialog for several pictures, its designed entries first; the paths come back as the
// dialog gave them, also names the designed ";"-joined GBK text could not carry.
TEST(SelectMultipleFiles, AsksForSeveralPicturesInAnOpenDialog) {
    QWidget owner;
    ScriptedDesktop desktop;
    const QStringList chosen = {"/photos/a;b.png", "/photos/照片 😀.jpg", "/photos/c.heic"};
    desktop.answerFileDialog(chosen);
    EXPECT_EQ(SelectMultipleFiles(&owner, desktop), chosen);
    ASSERT_EQ(desktop.fileDialogs.size(), 1);
    const FileDialogRequest& request = desktop.fileDialogs[0];
    EXPECT_EQ(request.mode, FileDialogRequest::Mode::Open);
    EXPECT_EQ(request.owner, &owner);
    EXPECT_TRUE(request.title.isEmpty());
    EXPECT_EQ(request.filters,
              QStringList({"图像文件 (*.bmp)", "jpg (*.jpg)", "gif (*.gif)", "png (*.png)",
                           "所有图片 (*.bmp *.jpg *.jpeg *.gif *.png *.webp *.tif *.tiff *.heic "
                           "*.heif *.avif)",
                           "所有文件 (*)"}));
    EXPECT_EQ(request.filterIndex, 0);
    EXPECT_TRUE(request.multiSelect);
    EXPECT_TRUE(request.fileMustExist);

    // A cancelled dialog yields an empty list and no message to the user.
    desktop.cancelFileDialog();
    EXPECT_TRUE(SelectMultipleFiles(&owner, desktop).isEmpty());
    EXPECT_TRUE(desktop.messages.isEmpty());
}

} // namespace
