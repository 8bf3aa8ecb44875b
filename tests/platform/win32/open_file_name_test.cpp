/*
 * Drives the ANSI file-dialog entry points GetOpenFileNameA and GetSaveFileNameA against a
 * ScriptedDesktop. The desktop records each dialog request and message and plays back scripted
 * answers, cancelling when none is left. Each test builds an OPENFILENAMEA whose lpstrFile is a
 * zero-filled byte buffer and calls one entry point. It then checks the request the desktop saw,
 * the return value and the bytes written back. Paths and titles cross between record and desktop
 * as GBK bytes, and GetModuleHandleA resolves the program's own file name.
 */
#include "app/text.h"
#include "byte_texts.h"
#include "platform/win32/open_file_name.h"
#include "platform/win32/window_handle.h"
#include "scripted_desktop.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Only the size, flags and buffer are set. bufferSize is both the byte length of lpstrFile and
// nMaxFile, 257 unless given, so a test can shrink both together to probe the fit.
OPENFILENAMEA newRecord(uint32_t flags, qsizetype bufferSize = 257) {
    OPENFILENAMEA record;
    record.lStructSize = kOpenFileNameSize;
    record.Flags = flags;
    record.lpstrFile = zeros(bufferSize);
    record.nMaxFile = static_cast<uint32_t>(bufferSize);
    return record;
}

// On success lpstrFile holds one full path and a NUL. With OFN_ALLOWMULTISELECT and more than one
// file it holds the folder, each name and a closing extra NUL, and the rest is zero-filled. A
// buffer too small, files from different folders or a cancel give 0 and leave the buffer
// unchanged.
TEST(OpenFileNameA, AnswersInTheBufferForms) {
    struct Case {
        const char* name;
        uint32_t flags;
        QStringList files; // empty: the person cancels
        qsizetype bufferSize;
        QByteArray answer; // empty: the call fails and the buffer stays as it was
    };
    // Sizes count every NUL. "/D/abc" plus one NUL is 7 bytes, so 6 fails. "/D", "abc" and "d",
    // each with a NUL, plus the final NUL make 10, so 9 fails.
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
        desktop.answerOrCancelFileDialog(c.files);
        OPENFILENAMEA record = newRecord(c.flags, c.bufferSize);
        // A long initial name, so that left-over bytes would show after a short answer.
        const QByteArray initial =
            QByteArray("/an/initial/name/longer/than/any/answer").left(c.bufferSize - 1);
        // The last byte stays zero: with a 6-byte buffer the initial name is its first 5 bytes,
        // "/an/i".
        record.lpstrFile.replace(0, initial.size(), initial);
        const QByteArray before = record.lpstrFile;

        const int32_t result = GetSaveFileNameA(record, desktop);

        EXPECT_EQ(desktop.fileDialogs.size(), 1);
        ASSERT_EQ(record.lpstrFile.size(), c.bufferSize);
        // A failed call must leave the buffer byte for byte as before, initial name included.
        if (c.answer.isEmpty()) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(record.lpstrFile, before);
        } else {
            EXPECT_NE(result, 0);
            // The zeros after the answer show that nothing of the longer initial name is left
            // behind.
            EXPECT_EQ(record.lpstrFile, c.answer + zeros(c.bufferSize - c.answer.size()));
        }
    }
}

TEST(OpenFileNameA, HandsTheRecordToTheDesktop) {
    QWidget owner;
    ScriptedDesktop desktop;
    // The answer's filter choice, 0, must come back in nFilterIndex as 1, one-based like the index
    // passed in.
    desktop.answerFileDialog({"/D/a.jpg"}, 0);
    OPENFILENAMEA record = newRecord(OFN_ALLOWMULTISELECT | OFN_OVERWRITEPROMPT);
    record.hwndOwner = GetWindowHandle(&owner);
    // Filters come as pairs of description NUL pattern NUL, ended by an extra NUL. Each pair
    // reaches the desktop as "description (patterns)", with ';' turned into a space.
    record.lpstrFilter = G("图像文件") + B("\0*.bmp\0jpg\0*.jpg;*.jpeg\0\0");
    // One-based: 2 picks the second filter, handed to the desktop as index 1.
    record.nFilterIndex = 2;
    record.lpstrInitialDir = G("/图片");
    record.lpstrTitle = G("选择");
    record.lpstrDefExt = "bmp";
    // Only the text before the first NUL, "first", becomes the initial name.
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
    EXPECT_EQ(record.nFilterIndex, 1u) << "the person's filter choice is written back";

    // A bare record: every file, default title, no owner; an index out of range picks the first.
    OPENFILENAMEA bare = newRecord(0);
    // With no filter list, index 9 reaches the desktop as 0 and stays 9 in the record.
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

// fileMustExist is set only for open and only without OFN_CREATEPROMPT. overwritePrompt is set
// only for save. OFN_FILEMUSTEXIST on a save does not turn on the existence check.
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
        ScriptedDesktop desktop;
        OPENFILENAMEA record = newRecord(c.flags);
        // No answer is scripted, so each dialog cancels and only the request's flags are checked.
        c.save ? GetSaveFileNameA(record, desktop) : GetOpenFileNameA(record, desktop);
        ASSERT_EQ(desktop.fileDialogs.size(), 1);
        EXPECT_EQ(desktop.fileDialogs[0].fileMustExist, c.fileMustExist);
        EXPECT_EQ(desktop.fileDialogs[0].overwritePrompt, c.overwritePrompt);
    }
}

TEST(OpenFileNameA, RefusesRecordsItCannotShow) {
    struct Case {
        const char* name;
        std::function<void(OPENFILENAMEA&)> spoil;
    };
    // Both sizes other than kOpenFileNameSize, 0 and 88, are refused, as are OFN_ENABLEHOOK, an
    // empty buffer and nMaxFile 0.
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
        desktop.answerFileDialog({"/D/a"});
        OPENFILENAMEA record = newRecord(0);
        c.spoil(record);
        // Each spoiled record returns 0 before any dialog is asked for.
        EXPECT_EQ(GetOpenFileNameA(record, desktop), 0);
        EXPECT_TRUE(desktop.fileDialogs.isEmpty());
    }
}

// The system dialog does not close on a choice its flags forbid; it says why and stays open.
TEST(OpenFileNameA, AsksAgainForChoicesTheFlagsForbid) {
    // One real file lets the existence checks pass. missingFile's folder exists, but
    // missingFolder's does not.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("there.png");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString missingFile = dir.filePath("missing.png");
    const QString missingFolder = dir.filePath("nofolder/x.png");

    {
        ScriptedDesktop desktop;
        desktop.answerFileDialog({missingFile});
        desktop.answerFileDialog({existing});
        OPENFILENAMEA record = newRecord(OFN_FILEMUSTEXIST);
        // The missing file is refused with a message naming it, the dialog comes up again, and the
        // second answer is taken.
        ASSERT_NE(GetOpenFileNameA(record, desktop), 0);
        EXPECT_EQ(desktop.fileDialogs.size(), 2);
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_TRUE(desktop.messages[0].text.contains(missingFile));
        EXPECT_EQ(desktop.messages[0].style, 16);
        // Compares the path up to the first NUL, read back from GBK.
        EXPECT_EQ(fromGbk(record.lpstrFile.left(record.lpstrFile.indexOf('\0'))), existing);
    }
    {
        ScriptedDesktop desktop;
        desktop.answerFileDialog({missingFolder}); // then the person cancels
        // Save with OFN_PATHMUSTEXIST refuses a path whose folder is missing. The repeated dialog
        // has nothing scripted and cancels, so the call returns 0 and the buffer stays all zeros.
        OPENFILENAMEA record = newRecord(OFN_PATHMUSTEXIST);
        EXPECT_EQ(GetSaveFileNameA(record, desktop), 0);
        EXPECT_EQ(desktop.fileDialogs.size(), 2);
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_TRUE(desktop.messages[0].text.contains(missingFolder));
        EXPECT_EQ(record.lpstrFile, zeros(257));
    }
    struct Allowed {
        const char* name;
        bool save;
        uint32_t flags;
        QString choice;
    };
    // None of these must raise a message. Save ignores OFN_FILEMUSTEXIST, no flags means no
    // checks, and OFN_CREATEPROMPT lifts OFN_FILEMUSTEXIST on open.
    const Allowed allowed[] = {
        {"save a new file", true, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, missingFile},
        {"save anywhere without checks", true, 0, missingFolder},
        {"open a new file under a create prompt", false,
         OFN_FILEMUSTEXIST | OFN_CREATEPROMPT | OFN_PATHMUSTEXIST, missingFile},
    };
    for (const Allowed& a : allowed) {
        SCOPED_TRACE(a.name);
        ScriptedDesktop desktop;
        desktop.answerFileDialog({a.choice});
        OPENFILENAMEA record = newRecord(a.flags);
        EXPECT_NE(a.save ? GetSaveFileNameA(record, desktop) : GetOpenFileNameA(record, desktop),
                  0);
        EXPECT_TRUE(desktop.messages.isEmpty());
    }
}

TEST(OpenFileNameA, ModuleHandleOfTheProgram) {
    // The program's own file name, converted to GBK as the function takes it.
    const QByteArray own = toGbk(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(GetModuleHandleA(own), kProgramModuleHandle);
    // The name is matched without regard to case, and an empty name also means the program itself.
    EXPECT_EQ(GetModuleHandleA(own.toUpper()), kProgramModuleHandle);
    EXPECT_EQ(GetModuleHandleA(QByteArray()), kProgramModuleHandle);
    EXPECT_EQ(GetModuleHandleA("some_other_module.dll"), 0);
    EXPECT_NE(kProgramModuleHandle, 0);
}

} // namespace
