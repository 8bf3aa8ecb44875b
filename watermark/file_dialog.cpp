#include "watermark/file_dialog.h"

#include "app/runtime.h"
#include "app/text.h"
#include "platform/win32/open_file_name.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// A copy of a given text; empty and left-out texts are both a null text in the record.
QByteArray recordText(const std::optional<QByteArray>& text) {
    return text && !text->isEmpty() ? *text : QByteArray();
}

QByteArray programFileName() {
    return toGbk(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// A multiple selection, "folder\0name\0name...", as full paths separated by ";".
QByteArray joinSelection(const QByteArray& names) {
    // Split at the zero bytes themselves: a name may hold "|" (a legal file-name character
    // here, and the trail byte of some GBK characters), so no other byte can stand for them.
    const QList<QByteArray> parts = names.split('\0');
    QByteArray folder = parts.first();
    if (!folder.endsWith('/'))
        folder += '/';
    QByteArray joined;
    for (qsizetype k = 1; k < parts.size(); ++k) {
        joined += folder + parts[k];
        if (k + 1 < parts.size())
            joined += ';';
        ProcessEvents();
    }
    return joined;
}

} // namespace

FileDialog::FileDialog(Desktop& desktop)
    : createPromptFlag(OFN_CREATEPROMPT), fileMustExistFlag(OFN_FILEMUSTEXIST),
      overwritePromptFlag(OFN_OVERWRITEPROMPT), pathMustExistFlag(OFN_PATHMUSTEXIST),
      noChangeDirFlag(0), multiSelectFlag(0), dialogRecord(std::make_unique<OPENFILENAMEA>()),
      desktop_(&desktop) {}

FileDialog::FileDialog(const FileDialog& other) : dialogRecord(std::make_unique<OPENFILENAMEA>()) {
    *this = other;
}

FileDialog& FileDialog::operator=(const FileDialog& other) {
    if (this != &other) {
        createPromptFlag = other.createPromptFlag;
        fileMustExistFlag = other.fileMustExistFlag;
        overwritePromptFlag = other.overwritePromptFlag;
        pathMustExistFlag = other.pathMustExistFlag;
        noChangeDirFlag = other.noChangeDirFlag;
        multiSelectFlag = other.multiSelectFlag;
        // Its texts and buffers are QByteArrays: copied with the record, never shared on write.
        *dialogRecord = *other.dialogRecord;
        lastFileBuffer = other.lastFileBuffer;
        desktop_ = other.desktop_;
    }
    return *this;
}

FileDialog::~FileDialog() = default;

void FileDialog::Setup(const std::optional<QByteArray>& filterText,
                       std::optional<int32_t> filterIndex,
                       const std::optional<QByteArray>& initialDir,
                       const std::optional<QByteArray>& defaultExt,
                       std::optional<bool> createPrompt, std::optional<bool> fileMustExist,
                       std::optional<bool> overwritePrompt, std::optional<bool> pathMustExist,
                       std::optional<bool> noChangeDir, std::optional<bool> multiSelect) {
    dialogRecord->hInstance = GetModuleHandleA(programFileName());

    // Byte by byte on purpose: the list's form is defined on bytes, not characters.
    QByteArray filter = filterText.value_or(QByteArray());
    filter.removeIf([](char c) { return c == ' '; });
    filter.replace('|', '\0');
    filter.append("\0\0", 2);
    dialogRecord->lpstrFilter = filter;

    dialogRecord->nFilterIndex =
        filterIndex && *filterIndex > 0 ? static_cast<uint32_t>(*filterIndex) + 1 : 1;
    dialogRecord->lpstrInitialDir = recordText(initialDir);
    dialogRecord->lpstrDefExt = recordText(defaultExt);

    const auto apply = [](uint32_t& field, std::optional<bool> given, uint32_t bit) {
        if (given)
            field = *given ? bit : 0;
    };
    apply(createPromptFlag, createPrompt, OFN_CREATEPROMPT);
    apply(fileMustExistFlag, fileMustExist, OFN_FILEMUSTEXIST);
    apply(overwritePromptFlag, overwritePrompt, OFN_OVERWRITEPROMPT);
    apply(pathMustExistFlag, pathMustExist, OFN_PATHMUSTEXIST);
    apply(noChangeDirFlag, noChangeDir, OFN_NOCHANGEDIR);
    apply(multiSelectFlag, multiSelect, OFN_ALLOWMULTISELECT);
}

int32_t FileDialog::Show(std::optional<int32_t> ownerWindow, int32_t dialogMode,
                         QByteArray& fileNames, const std::optional<QByteArray>& dialogTitle,
                         std::optional<int32_t> enableHook) {
    // A hook would need a hook procedure, and the record never carries one.
    Q_UNUSED(enableHook);
    dialogRecord->lpstrTitle = recordText(dialogTitle);
    emptyFileBuffers();
    dialogRecord->hwndOwner = ownerWindow.value_or(0);

    const qsizetype size = multiSelectFlag != 0 ? 2048 : 256;
    QByteArray buffer = fileNames;
    buffer.replace(';', '\0');
    // Longer initial names are cut so the buffer still ends in a zero byte.
    buffer.truncate(size);
    buffer.append(size + 1 - buffer.size(), '\0');
    dialogRecord->lpstrFile = buffer;
    dialogRecord->nMaxFile = static_cast<uint32_t>(buffer.size());
    dialogRecord->lStructSize = kOpenFileNameSize;

    int32_t result = 0;
    if (dialogMode == 0) {
        dialogRecord->Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING |
                              createPromptFlag | fileMustExistFlag | overwritePromptFlag |
                              pathMustExistFlag | noChangeDirFlag | multiSelectFlag;
        result = GetOpenFileNameA(*dialogRecord, *desktop_);
    } else if (dialogMode == 1) {
        dialogRecord->Flags = OFN_EXPLORER | OFN_ENABLESIZING | overwritePromptFlag |
                              pathMustExistFlag | noChangeDirFlag | multiSelectFlag;
        result = GetSaveFileNameA(*dialogRecord, *desktop_);
    }

    if (result != 0) {
        lastFileBuffer = dialogRecord->lpstrFile;
        const qsizetype end = lastFileBuffer.indexOf(QByteArrayView("\0\0", 2));
        const QByteArray names = end < 0 ? lastFileBuffer : lastFileBuffer.left(end);
        const qsizetype zero = names.indexOf('\0');
        if (zero >= 0 && multiSelectFlag == OFN_ALLOWMULTISELECT)
            fileNames = joinSelection(names);
        else
            fileNames = zero < 0 ? names : names.left(zero);
    }
    emptyFileBuffers();
    return result;
}

void FileDialog::emptyFileBuffers() {
    dialogRecord->lpstrFile = QByteArray();
    dialogRecord->nMaxFile = 0;
    dialogRecord->lpstrFileTitle = QByteArray();
    dialogRecord->nMaxFileTitle = 0;
    lastFileBuffer = QByteArray();
}
