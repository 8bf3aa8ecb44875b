#pragma once

#include <QByteArray>
#include <cstdint>

class Desktop;

// The Windows common open and save dialogs over their 76-byte record: each call turns the
// record into a FileDialogRequest, lets the Desktop show the dialog, and writes the answer
// back into the record. The record owns every text and buffer it refers to; a null QByteArray
// stands for a null pointer. Texts are GBK bytes, read up to their first zero byte.

// Flag bits of OPENFILENAMEA::Flags.
inline constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr uint32_t OFN_HIDEREADONLY = 0x4;
inline constexpr uint32_t OFN_NOCHANGEDIR = 0x8;
inline constexpr uint32_t OFN_ENABLEHOOK = 0x20;
inline constexpr uint32_t OFN_ALLOWMULTISELECT = 0x200;
inline constexpr uint32_t OFN_PATHMUSTEXIST = 0x800;
inline constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;
inline constexpr uint32_t OFN_CREATEPROMPT = 0x2000;
inline constexpr uint32_t OFN_EXPLORER = 0x80000;
inline constexpr uint32_t OFN_ENABLESIZING = 0x800000;

// lStructSize of the record's only accepted version (its size in the 32-bit layout).
inline constexpr uint32_t kOpenFileNameSize = 76;

// What GetModuleHandleA gives for the program's own file: the usual load address of a
// 32-bit program, so the value is stable and nonzero.
inline constexpr int32_t kProgramModuleHandle = 0x00400000;

using OfnHookProc = uint32_t (*)(int32_t window, uint32_t message, uint32_t wParam, int32_t lParam);

struct OPENFILENAMEA {
    uint32_t lStructSize = 0;
    int32_t hwndOwner = 0; // window handle (GetWindowHandle); 0: no owner
    int32_t hInstance = 0;
    // Pairs of description and pattern, each text ended by a zero byte, the list by another.
    QByteArray lpstrFilter;
    QByteArray lpstrCustomFilter;
    uint32_t nMaxCustFilter = 0;
    uint32_t nFilterIndex = 0; // 1-based; set to the person's choice on return
    // In: the initial file name. Out: one full path, or for several files the folder, a zero
    // byte, each name followed by a zero byte, and a final zero byte.
    QByteArray lpstrFile;
    uint32_t nMaxFile = 0;
    QByteArray lpstrFileTitle; // not filled by these stand-ins
    uint32_t nMaxFileTitle = 0;
    QByteArray lpstrInitialDir;
    QByteArray lpstrTitle; // null: the dialog's default title
    uint32_t Flags = 0;
    uint16_t nFileOffset = 0; // not filled by these stand-ins
    uint16_t nFileExtension = 0;
    QByteArray lpstrDefExt;
    int32_t lCustData = 0;
    OfnHookProc lpfnHook = nullptr; // never called: there are no dialog messages to hook
    QByteArray lpTemplateName;
};

// Shows the open (or save) dialog the record describes and answers in the record.
// Nonzero when the person confirmed; 0 when they cancelled, when the record is refused (wrong
// lStructSize, no file buffer, OFN_ENABLEHOOK without a hook) or when the selection does not
// fit into nMaxFile bytes, in which cases lpstrFile is left as it was.
int32_t GetOpenFileNameA(OPENFILENAMEA& record, Desktop& desktop);
int32_t GetSaveFileNameA(OPENFILENAMEA& record, Desktop& desktop);

// kProgramModuleHandle for the program's own file name (or a null name), 0 for any other.
int32_t GetModuleHandleA(const QByteArray& moduleName);
