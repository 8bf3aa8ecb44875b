/*
 * These tests check GetOpenFileNameA and GetSaveFileNameA, which take an OPENFILENAMEA record, and
 * FileDialog, which fills such a record from its settings. Both run against a ScriptedDesktop that
 * plays back queued answers or cancels and records every dialog request and message it is given.
 * Small helpers build expected byte buffers with embedded zeros and GBK text. The record tests
 * cover buffer layouts, how record fields become a request, flag checks and refused records. The
 * FileDialog tests cover how Setup's settings persist, how Show fills, joins and releases the file
 * buffer, and the multiple-file button with its guard against a second start.
 */
#include "app/text.h"
#include "app/window_handle.h"
#include "platform/openfilename.h"
#include "scripted_desktop.h"
#include "watermark/file_dialog.h"
#include "watermark/multi_file_selection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <array>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Bytes of a literal, embedded zero bytes included.
template <size_t N> QByteArray B(const char (&literal)[N]) {
    // N counts the literal's closing zero, so N - 1 keeps every byte before it, embedded zeros
    // included; B("a\0") is two bytes long.
    return QByteArray(literal, N - 1);
}

// GBK bytes of UTF-8 source text, used wherever a record field or expected buffer holds non-ASCII
// text.
QByteArray G(const char* utf8) {
    return ToGbk(QString::fromUtf8(utf8));
}

QByteArray Zeros(qsizetype count) {
    return QByteArray(count, '\0');
}

// A scripted person who can also look at the program's state while the dialog is open.
class WatchingDesktop : public ScriptedDesktop {
public:
    // whileOpen runs before the scripted answer is handed back. A test can use it to copy the
    // record as it stands during the dialog, or to start other work while the dialog is open.
    FileDialogResult ShowFileDialog(const FileDialogRequest& request) override {
        if (whileOpen)
            whileOpen();
        return ScriptedDesktop::ShowFileDialog(request);
    }
    std::function<void()> whileOpen;
};

// The size field is set and the file buffer is zero-filled, with nMaxFile equal to its length. 257
// bytes is the size most record tests use.
OPENFILENAMEA Record(uint32_t flags, qsizetype bufferSize = 257) {
    OPENFILENAMEA record;
    record.lStructSize = kOpenFileNameSize;
    record.Flags = flags;
    record.lpstrFile = Zeros(bufferSize);
    record.nMaxFile = static_cast<uint32_t>(bufferSize);
    return record;
}

// ---- The dialog record stand-ins ----

TEST(OpenFileNameA, AnswersInTheBufferForms) {
    // A case with empty files queues a cancel. A case with an empty answer expects failure with
    // the buffer untouched.
    struct Case {
        const char* name;
        uint32_t flags;
        QStringList files; // empty: the person cancels
        qsizetype bufferSize;
        QByteArray answer; // empty: the call fails and the buffer stays as it was
    };
    // One file is its path followed by a zero. Several files are the folder, then each name, each
    // followed by a zero, then one more zero. Fit is counted in bytes: "/D/abc" plus its zero
    // needs 7, so 6 fails; "/D\0abc\0d\0\0" is 10, so 9 fails. Files in two different folders
    // cannot share the layout and fail.
    const Case cases[] = {
        {"one file", 0, {"/D/a.png"}, 257, B("/D/a.png\0")},
        {"several files",
         OFN_ALLOWMULTISELECT,
         {"/D/a.png", "/D/b.png"},
         257,
         B("/D\0a.png\0b.png\0\0")},
        {"several in the root", OFN_ALLOWMULTISELECT, {"/a", "/b"}, 257, B("/\0a\0b\0\0")},
        {"one file, multiple selection on",
         OFN_ALLOWMULTISELECT,
         {"/D/a.png"},
         257,
         B("/D/a.png\0")},
        {"GBK names",
         OFN_ALLOWMULTISELECT,
         {"/图片/亅.png", "/图片/x|y.png"},
         257,
         G("/图片") + '\0' + G("亅.png") + '\0' + B("x|y.png\0\0")},
        {"exactly fits", 0, {"/D/abc"}, 7, B("/D/abc\0")},
        {"one byte too long", 0, {"/D/abc"}, 6, {}},
        {"several exactly fit", OFN_ALLOWMULTISELECT, {"/D/abc", "/D/d"}, 10, B("/D\0abc\0d\0\0")},
        {"several one byte too long", OFN_ALLOWMULTISELECT, {"/D/abc", "/D/d"}, 9, {}},
        {"several folders", OFN_ALLOWMULTISELECT, {"/D/a", "/E/b"}, 257, {}},
        {"cancelled", 0, {}, 257, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDesktop desktop;
        // No answer is queued for a cancel; the desktop is told to cancel instead.
        if (c.files.isEmpty())
            desktop.CancelFileDialog();
        else
            desktop.AnswerFileDialog(c.files);
        OPENFILENAMEA record = Record(c.flags, c.bufferSize);
        // A long initial name, so that left-over bytes would show after a short answer.
        const QByteArray initial =
            QByteArray("/an/initial/name/longer/than/any/answer").left(c.bufferSize - 1);
        record.lpstrFile.replace(0, initial.size(), initial);
        // This snapshot proves that a failed call, including one whose answer was too long, leaves
        // every byte as it was.
        const QByteArray before = record.lpstrFile;

        const int32_t result = GetSaveFileNameA(record, desktop);

        // The dialog is shown exactly once, even when its answer then does not fit.
        EXPECT_EQ(desktop.fileDialogs.size(), 1);
        ASSERT_EQ(record.lpstrFile.size(), c.bufferSize);
        if (c.answer.isEmpty()) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(record.lpstrFile, before);
        } else {
            EXPECT_NE(result, 0);
            // A success pads with zeros to the end of the buffer, so nothing of the longer initial
            // name survives.
            EXPECT_EQ(record.lpstrFile, c.answer + Zeros(c.bufferSize - c.answer.size()));
        }
    }
}

// The GBK title and folder are decoded. Zero-separated filter pairs become "description
// (patterns)", with ';' turned into spaces. The 1-based nFilterIndex 2 becomes index 1. The
// initial name is read up to its first zero, so "second" is dropped. The owner handle maps back to
// its widget.
TEST(OpenFileNameA, HandsTheRecordToTheDesktop) {
    QWidget owner;
    ScriptedDesktop desktop;
    desktop.AnswerFileDialog({"/D/a.jpg"}, 0);
    OPENFILENAMEA record = Record(OFN_ALLOWMULTISELECT | OFN_OVERWRITEPROMPT);
    record.hwndOwner = GetWindowHandle(&owner);
    record.lpstrFilter = G("图像文件") + B("\0*.bmp\0jpg\0*.jpg;*.jpeg\0\0");
    record.nFilterIndex = 2;
    record.lpstrInitialDir = G("/图片");
    record.lpstrTitle = G("选择");
    record.lpstrDefExt = "bmp";
    // Twelve bytes: "first", a zero, then "second".
    record.lpstrFile.replace(0, 12, B("first\0second"));

    ASSERT_NE(GetOpenFileNameA(record, desktop), 0);
    ASSERT_EQ(desktop.fileDialogs.size(), 1);
    const FileDialogRequest& open = desktop.fileDialogs[0];
    EXPECT_EQ(open.mode, FileDialogRequest::Mode::Open);
    EXPECT_EQ(open.owner, &owner);
    EXPECT_EQ(open.title, QStringLiteral("选择"));
    EXPECT_EQ(open.filters, QStringList({"图像文件 (*.bmp)", "jpg (*.jpg *.jpeg)"}));
    EXPECT_EQ(open.filterIndex, 1);
    EXPECT_EQ(open.initialDir, QStringLiteral("/图片"));
    EXPECT_EQ(open.initialName, QStringLiteral("first"));
    EXPECT_EQ(open.defaultSuffix, QStringLiteral("bmp"));
    EXPECT_TRUE(open.multiSelect);
    // The filter index 0 passed with the answer is stored back in the record 1-based, as 1.
    EXPECT_EQ(record.nFilterIndex, 1u) << "the person's filter choice is written back";

    // A bare record: every file, default title, no owner; an index out of range picks the first.
    OPENFILENAMEA bare = Record(0);
    // With no filter list, index 9 asks for 0 and the record's value is left alone.
    bare.nFilterIndex = 9;
    GetSaveFileNameA(bare, desktop);
    ASSERT_EQ(desktop.fileDialogs.size(), 2);
    const FileDialogRequest& save = desktop.fileDialogs[1];
    EXPECT_EQ(save.mode, FileDialogRequest::Mode::Save);
    EXPECT_EQ(save.owner, nullptr);
    EXPECT_TRUE(save.title.isEmpty());
    EXPECT_TRUE(save.filters.isEmpty());
    EXPECT_EQ(save.filterIndex, 0);
    EXPECT_TRUE(save.initialName.isEmpty());
    EXPECT_FALSE(save.multiSelect);
    EXPECT_EQ(bare.nFilterIndex, 9u) << "no filter list, nothing to write back";
}

// On open, OFN_CREATEPROMPT cancels the must-exist request. On save, OFN_FILEMUSTEXIST is not
// passed on. The overwrite prompt shows only on save.
TEST(OpenFileNameA, FlagsReachTheDesktop) {
    struct Case {
        const char* name;
        bool save;
        uint32_t flags;
        bool fileMustExist, overwritePrompt;
    };
    const Case cases[] = {
        {"open, file must exist", false, OFN_FILEMUSTEXIST, true, false},
        {"open, create prompt too", false, OFN_FILEMUSTEXIST | OFN_CREATEPROMPT, false, false},
        {"open, nothing", false, 0, false, false},
        {"save, overwrite prompt", true, OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST, false, true},
        {"save, no prompt", true, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No answer is queued; only the recorded request is checked.
        ScriptedDesktop desktop;
        OPENFILENAMEA record = Record(c.flags);
        c.save ? GetSaveFileNameA(record, desktop) : GetOpenFileNameA(record, desktop);
        ASSERT_EQ(desktop.fileDialogs.size(), 1);
        EXPECT_EQ(desktop.fileDialogs[0].fileMustExist, c.fileMustExist);
        EXPECT_EQ(desktop.fileDialogs[0].overwritePrompt, c.overwritePrompt);
    }
}

// Each spoil breaks one thing the record needs. The call returns 0 before any dialog is shown, so
// the queued answer is never used.
TEST(OpenFileNameA, RefusesRecordsItCannotShow) {
    struct Case {
        const char* name;
        std::function<void(OPENFILENAMEA&)> spoil;
    };
    const Case cases[] = {
        {"size unset", [](OPENFILENAMEA& r) { r.lStructSize = 0; }},
        {"larger record version", [](OPENFILENAMEA& r) { r.lStructSize = 88; }},
        {"hook flag without a hook", [](OPENFILENAMEA& r) { r.Flags |= OFN_ENABLEHOOK; }},
        {"no file buffer", [](OPENFILENAMEA& r) { r.lpstrFile = QByteArray(); }},
        {"buffer length 0", [](OPENFILENAMEA& r) { r.nMaxFile = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDesktop desktop;
        desktop.AnswerFileDialog({"/D/a"});
        OPENFILENAMEA record = Record(0);
        c.spoil(record);
        EXPECT_EQ(GetOpenFileNameA(record, desktop), 0);
        EXPECT_TRUE(desktop.fileDialogs.isEmpty());
    }
}

// The system dialog does not close on a choice its flags forbid; it says why and stays open.
TEST(OpenFileNameA, AsksAgainForChoicesTheFlagsForbid) {
    // The test needs an existing empty file, a missing file in an existing folder, and a file
    // inside a missing folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("there.png");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString missingFile = dir.filePath("missing.png");
    const QString missingFolder = dir.filePath("nofolder/x.png");

    {
        // The first answer is refused with a message naming it. The dialog opens again and takes
        // the second answer.
        ScriptedDesktop desktop;
        desktop.AnswerFileDialog({missingFile});
        desktop.AnswerFileDialog({existing});
        OPENFILENAMEA record = Record(OFN_FILEMUSTEXIST);
        ASSERT_NE(GetOpenFileNameA(record, desktop), 0);
        EXPECT_EQ(desktop.fileDialogs.size(), 2);
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_TRUE(desktop.messages[0].text.contains(missingFile));
        EXPECT_EQ(desktop.messages[0].style, 16);
        // The buffer is read up to its first zero and decoded from GBK to compare with the
        // existing path.
        EXPECT_EQ(FromGbk(record.lpstrFile.left(record.lpstrFile.indexOf('\0'))), existing);
    }
    {
        ScriptedDesktop desktop;
        // No second answer is queued, so the reopened dialog ends in a cancel.
        desktop.AnswerFileDialog({missingFolder}); // then the person cancels
        OPENFILENAMEA record = Record(OFN_PATHMUSTEXIST);
        EXPECT_EQ(GetSaveFileNameA(record, desktop), 0);
        EXPECT_EQ(desktop.fileDialogs.size(), 2);
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_TRUE(desktop.messages[0].text.contains(missingFolder));
        // Refusal followed by a cancel leaves the buffer all zeros, as Record made it.
        EXPECT_EQ(record.lpstrFile, Zeros(257));
    }
    struct Allowed {
        const char* name;
        bool save;
        uint32_t flags;
        QString choice;
    };
    // None of these may raise a message. On save, a missing file is allowed. With no flags,
    // nothing is checked. On open, the create prompt waives the file check as long as the folder
    // exists.
    const Allowed allowed[] = {
        {"save a new file", true, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, missingFile},
        {"save anywhere without checks", true, 0, missingFolder},
        {"open a new file under a create prompt", false,
         OFN_FILEMUSTEXIST | OFN_CREATEPROMPT | OFN_PATHMUSTEXIST, missingFile},
    };
    for (const Allowed& a : allowed) {
        SCOPED_TRACE(a.name);
        ScriptedDesktop desktop;
        desktop.AnswerFileDialog({a.choice});
        OPENFILENAMEA record = Record(a.flags);
        EXPECT_NE(a.save ? GetSaveFileNameA(record, desktop) : GetOpenFileNameA(record, desktop),
                  0);
        EXPECT_TRUE(desktop.messages.isEmpty());
    }
}

TEST(OpenFileNameA, ModuleHandleOfTheProgram) {
    // The program's own file name as it would be passed in, GBK-encoded.
    const QByteArray own = ToGbk(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // The program's own name, in any letter case, or an empty name, gives kProgramModuleHandle.
    // Any other name gives 0, which is why the handle itself must be non-zero.
    EXPECT_EQ(GetModuleHandleA(own), kProgramModuleHandle);
    EXPECT_EQ(GetModuleHandleA(own.toUpper()), kProgramModuleHandle);
    EXPECT_EQ(GetModuleHandleA(QByteArray()), kProgramModuleHandle);
    EXPECT_EQ(GetModuleHandleA("some_other_module.dll"), 0);
    EXPECT_NE(kProgramModuleHandle, 0);
}

// ---- FileDialog ----

std::array<uint32_t, 6> FlagFields(const FileDialog& dialog) {
    // The order matches Setup's last six switch parameters, so index i here is s[i] in
    // SetSwitches.
    return {dialog.createPromptFlag,  dialog.fileMustExistFlag, dialog.overwritePromptFlag,
            dialog.pathMustExistFlag, dialog.noChangeDirFlag,   dialog.multiSelectFlag};
}

void SetSwitches(FileDialog& dialog, const std::array<std::optional<bool>, 6>& s) {
    // The four braces leave filter, index, folder and default extension out.
    dialog.Setup({}, {}, {}, {}, s[0], s[1], s[2], s[3], s[4], s[5]);
}

// The answers in these tests name folders that need not exist, so the path check is off.
void SetupWithoutPathCheck(FileDialog& dialog, bool multiSelect) {
    // All other switches are left out; only the path check and multiple selection are set.
    dialog.Setup({}, {}, {}, {}, {}, {}, {}, /*pathMustExist=*/false, {}, multiSelect);
}

// A fresh dialog has its first four flag fields set and the last two at 0, no record size and no
// buffers. true stores a switch's bit and false stores 0. A left-out switch keeps whatever its
// field holds.
TEST(FileDialog, SwitchesSetTheirFlagsAndLeftOutOnesKeepThem) {
    ScriptedDesktop desktop;
    const FileDialog fresh(desktop);
    const std::array<uint32_t, 6> defaults = {0x2000, 0x1000, 2, 0x800, 0, 0};
    const std::array<uint32_t, 6> bits = {0x2000, 0x1000, 2, 0x800, 8, 0x200};
    EXPECT_EQ(FlagFields(fresh), defaults);
    EXPECT_EQ(fresh.dialogRecord.lStructSize, 0u);
    EXPECT_TRUE(fresh.dialogRecord.lpstrFilter.isNull());
    EXPECT_TRUE(fresh.lastFileBuffer.isNull());

    // Each switch in turn is cleared alone, kept through a bare Setup, and set again.
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        FileDialog dialog(desktop);
        SetSwitches(dialog, {true, true, true, true, true, true});
        EXPECT_EQ(FlagFields(dialog), bits);

        std::array<std::optional<bool>, 6> only{};
        only[i] = false;
        SetSwitches(dialog, only);
        std::array<uint32_t, 6> expected = bits;
        expected[i] = 0;
        EXPECT_EQ(FlagFields(dialog), expected);

        dialog.Setup();
        EXPECT_EQ(FlagFields(dialog), expected) << "left-out switches keep their fields";

        only[i] = true;
        SetSwitches(dialog, only);
        EXPECT_EQ(FlagFields(dialog), bits);
    }
}

// "description|pattern|..." becomes zero-separated parts ending in two zeros. Every space is
// removed, so " Bitmap  files " becomes "Bitmapfiles". A missing or empty text gives just two
// zeros.
TEST(FileDialog, SetupBuildsTheFilterBytes) {
    struct Case {
        const char* name;
        std::optional<QByteArray> filterText;
        QByteArray bytes;
    };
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
        dialog.Setup(c.filterText);
        EXPECT_EQ(dialog.dialogRecord.lpstrFilter, c.bytes);
    }
}

// nFilterIndex is the index plus one, and anything below 1 gives 1: left out, 0 and -3 all give 1,
// and 1 gives 2. INT32_MAX plus one fits the unsigned field as 0x80000000.
TEST(FileDialog, SetupFillsTheRecord) {
    struct Case {
        const char* name;
        std::optional<int32_t> filterIndex;
        uint32_t nFilterIndex;
    };
    const Case cases[] = {
        {"left out", std::nullopt, 1},       {"0", 0, 1}, {"-3", -3, 1}, {"1", 1, 2},
        {"largest", INT32_MAX, 0x80000000u},
    };
    ScriptedDesktop desktop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialog dialog(desktop);
        dialog.Setup({}, c.filterIndex);
        EXPECT_EQ(dialog.dialogRecord.nFilterIndex, c.nFilterIndex);
    }

    FileDialog dialog(desktop);
    dialog.Setup({}, {}, G("/图片"), QByteArray("bmp"));
    // Setup always points hInstance at the program.
    EXPECT_EQ(dialog.dialogRecord.hInstance, kProgramModuleHandle);
    EXPECT_EQ(dialog.dialogRecord.lpstrInitialDir, G("/图片"));
    EXPECT_EQ(dialog.dialogRecord.lpstrDefExt, QByteArray("bmp"));
    // Unlike the flag switches, a bare Setup clears the initial folder and the default extension.
    dialog.Setup();
    EXPECT_TRUE(dialog.dialogRecord.lpstrInitialDir.isNull());
    EXPECT_TRUE(dialog.dialogRecord.lpstrDefExt.isNull());
}

// The whole Flags word is compared as it stands during the dialog, for mode 1 (save) and mode 0
// (open). Asking for a hook changes nothing here, and Show sets the record size before the dialog
// opens.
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
        SetSwitches(dialog, c.switches);
        OPENFILENAMEA seen;
        // The record is copied inside the dialog because Show releases the file buffer before
        // returning.
        desktop.whileOpen = [&] { seen = dialog.dialogRecord; };
        QByteArray names;
        dialog.Show(std::nullopt, c.mode, names, std::nullopt, c.enableHook);
        ASSERT_EQ(desktop.fileDialogs.size(), 1);
        EXPECT_EQ(seen.Flags, c.flags);
        EXPECT_EQ(seen.lStructSize, 76u);
        EXPECT_EQ(desktop.fileDialogs[0].mode,
                  c.mode == 0 ? FileDialogRequest::Mode::Open : FileDialogRequest::Mode::Save);
    }
}

// The buffer is 2049 bytes with multiple selection and 257 without. Semicolons in the initial
// names become zeros, so "a.png;b.png" fills 11 bytes. Longer text is cut to the buffer size less
// one, e.g. 300 x's leave 256 and a zero.
TEST(FileDialog, InitialNamesFillTheFileBuffer) {
    struct Case {
        const char* name;
        bool multiSelect;
        QByteArray fileNames;
        QByteArray buffer;
    };
    const Case cases[] = {
        {"multiple, empty", true, "", Zeros(2049)},
        {"single, empty", false, "", Zeros(257)},
        {"two names", true, "a.png;b.png", B("a.png\0b.png") + Zeros(2049 - 11)},
        {"longer than single", false, QByteArray(300, 'x'), QByteArray(256, 'x') + Zeros(1)},
        {"longer than multiple", true, QByteArray(3000, 'y'), QByteArray(2048, 'y') + Zeros(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchingDesktop desktop;
        FileDialog dialog(desktop);
        dialog.Setup({}, {}, {}, {}, {}, {}, {}, {}, {}, c.multiSelect);
        OPENFILENAMEA seen;
        desktop.whileOpen = [&] { seen = dialog.dialogRecord; };
        QByteArray names = c.fileNames;
        dialog.Show(std::nullopt, 1, names);
        EXPECT_EQ(seen.lpstrFile, c.buffer);
        EXPECT_EQ(seen.nMaxFile, uint32_t(c.buffer.size()));
        // Nothing was queued, so Show ends as cancelled and the names are untouched.
        EXPECT_EQ(names, c.fileNames) << "cancelled: the names stay";
    }
}

// The chosen files come back as full paths joined by ';', and a single file as its path alone.
// Non-ASCII paths come back as GBK. Afterwards both the record's buffer and lastFileBuffer are
// released.
TEST(FileDialog, JoinsTheSelection) {
    struct Case {
        const char* name;
        bool multiSelect;
        QStringList files;
        QByteArray fileNames;
    };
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
        desktop.AnswerFileDialog(c.files);
        FileDialog dialog(desktop);
        SetupWithoutPathCheck(dialog, c.multiSelect);
        QByteArray names = "initial";
        EXPECT_NE(dialog.Show(std::nullopt, 1, names), 0);
        EXPECT_EQ(names, c.fileNames);
        EXPECT_TRUE(dialog.dialogRecord.lpstrFile.isNull());
        EXPECT_TRUE(dialog.lastFileBuffer.isNull());
    }
}

// A call queued while the dialog is open still runs during Show, so Show processes pending events
// before it returns.
TEST(FileDialog, LetsEventsRunWhileJoining) {
    WatchingDesktop desktop;
    desktop.AnswerFileDialog({"/D/a", "/D/b"});
    FileDialog dialog(desktop);
    SetupWithoutPathCheck(dialog, true);
    bool ran = false;
    desktop.whileOpen = [&] {
        QMetaObject::invokeMethod(
            qApp, [&] { ran = true; }, Qt::QueuedConnection);
    };
    QByteArray names;
    dialog.Show(std::nullopt, 1, names);
    EXPECT_TRUE(ran);
}

// Modes other than 0 and 1 return 0 without showing a dialog. A cancel, or an answer longer than
// the 257-byte single buffer, also returns 0. In every case the names stay and the buffers are
// released.
TEST(FileDialog, UnconfirmedShowsLeaveTheNames) {
    struct Case {
        const char* name;
        int32_t mode;
        QStringList answer; // empty: cancelled
        bool dialogShown;
    };
    const Case cases[] = {
        {"mode 2", 2, {"/D/a"}, false},
        {"mode -1", -1, {"/D/a"}, false},
        {"cancelled", 1, {}, true},
        {"choice longer than the buffer", 0, {"/D/" + QString(300, 'n')}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDesktop desktop;
        if (c.answer.isEmpty())
            desktop.CancelFileDialog();
        else
            desktop.AnswerFileDialog(c.answer);
        FileDialog dialog(desktop);
        // Both existence checks are off, so the result depends only on the scripted answer.
        dialog.Setup({}, {}, {}, {}, {}, /*fileMustExist=*/false, {}, /*pathMustExist=*/false);
        QByteArray names = "keep;me";
        EXPECT_EQ(dialog.Show(std::nullopt, c.mode, names), 0);
        EXPECT_EQ(names, QByteArray("keep;me"));
        EXPECT_EQ(desktop.fileDialogs.size(), c.dialogShown ? 1 : 0);
        EXPECT_TRUE(dialog.dialogRecord.lpstrFile.isNull());
        EXPECT_TRUE(dialog.lastFileBuffer.isNull());
    }
}

// Filter, index and folder from one Setup reach both shows; the stored index 2 is asked for as 1.
// Owner and title apply only to the Show that receives them.
TEST(FileDialog, SettingsLastAcrossShows) {
    QWidget owner;
    ScriptedDesktop desktop;
    desktop.CancelFileDialog();
    desktop.AnswerFileDialog({"/D/b.jpg"}, 1);
    FileDialog dialog(desktop);
    dialog.Setup(QByteArray("bmp|*.bmp|jpg|*.jpg"), 1, QByteArray("/D"), {}, {}, {}, {},
                 /*pathMustExist=*/false);
    QByteArray names;
    EXPECT_EQ(dialog.Show(GetWindowHandle(&owner), 1, names, G("另存为")), 0);
    EXPECT_NE(dialog.Show(std::nullopt, 1, names), 0);
    EXPECT_EQ(names, QByteArray("/D/b.jpg"));
    ASSERT_EQ(desktop.fileDialogs.size(), 2);
    for (const FileDialogRequest& request : desktop.fileDialogs) {
        EXPECT_EQ(request.filterIndex, 1);
        EXPECT_EQ(request.initialDir, QStringLiteral("/D"));
    }
    EXPECT_EQ(desktop.fileDialogs[0].owner, &owner);
    EXPECT_EQ(desktop.fileDialogs[0].title, QStringLiteral("另存为"));
    EXPECT_EQ(desktop.fileDialogs[1].owner, nullptr) << "owner and title are per Show";
    EXPECT_TRUE(desktop.fileDialogs[1].title.isEmpty());
}

// A copy keeps its own filter, folder, extension and flags. A Setup on the original afterwards
// leaves the copy as it was, with createPrompt cleared and the no-change-dir and
// multiple-selection bits set.
TEST(FileDialog, CopyHoldsItsOwnBuffers) {
    ScriptedDesktop desktop;
    FileDialog original(desktop);
    original.Setup(QByteArray("bmp|*.bmp"), 1, QByteArray("/D"), QByteArray("bmp"), false, {}, {},
                   {}, true, true);
    FileDialog copy = original;
    EXPECT_EQ(FlagFields(copy), FlagFields(original));

    original.Setup(QByteArray("gif|*.gif"), 0, QByteArray("/E"), QByteArray("gif"), true, {}, {},
                   {}, false, false);
    EXPECT_EQ(copy.dialogRecord.lpstrFilter, B("bmp\0*.bmp\0\0"));
    EXPECT_EQ(copy.dialogRecord.nFilterIndex, 2u);
    EXPECT_EQ(copy.dialogRecord.lpstrInitialDir, QByteArray("/D"));
    EXPECT_EQ(copy.dialogRecord.lpstrDefExt, QByteArray("bmp"));
    EXPECT_EQ(FlagFields(copy), (std::array<uint32_t, 6>{0, 0x1000, 2, 0x800, 8, 0x200}));

    FileDialog second = copy;
    // Writing through data() on a second copy leaves the first copy's filter bytes unchanged.
    second.dialogRecord.lpstrFilter.data()[0] = 'X';
    EXPECT_EQ(copy.dialogRecord.lpstrFilter, B("bmp\0*.bmp\0\0"));
}

// ---- The 多文件选择 button ----

TEST(SelectMultipleFiles, AsksForSeveralPicturesInASaveDialog) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QWidget owner;
    ScriptedDesktop desktop;
    desktop.AnswerFileDialog({dir.filePath("a.bmp"), dir.filePath("b.png")});
    SelectMultipleFiles(&owner, desktop);
    ASSERT_EQ(desktop.fileDialogs.size(), 1);
    const FileDialogRequest& request = desktop.fileDialogs[0];
    EXPECT_EQ(request.mode, FileDialogRequest::Mode::Save);
    EXPECT_EQ(request.owner, &owner);
    EXPECT_TRUE(request.title.isEmpty());
    EXPECT_EQ(request.filters,
              QStringList({"图像文件 (*.bmp)", "jpg (*.jpg)", "gif (*.gif)", "png (*.png)"}));
    EXPECT_EQ(request.filterIndex, 0);
    EXPECT_TRUE(request.multiSelect);
    EXPECT_TRUE(request.overwritePrompt);
    EXPECT_TRUE(request.initialName.isEmpty());
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST(SelectMultipleFiles, RefusesASecondStartWhileRunning) {
    QWidget owner;
    WatchingDesktop desktop;
    // The hook clears itself before the nested start. Without that, the third call at the end
    // would run it again.
    desktop.whileOpen = [&] {
        desktop.whileOpen = nullptr;
        SelectMultipleFiles(&owner, desktop);
    };
    SelectMultipleFiles(&owner, desktop);
    // The nested start showed no dialog, so only the outer run's request is recorded.
    EXPECT_EQ(desktop.fileDialogs.size(), 1);
    SelectMultipleFiles(&owner, desktop);
    EXPECT_EQ(desktop.fileDialogs.size(), 2) << "a finished run lets the next one start";
}

} // namespace
