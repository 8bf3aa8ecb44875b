#include "platform/win32/open_file_name.h"

#include "app/desktop.h"
#include "app/text.h"
#include "platform/win32/window_handle.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

// A text of the record: its bytes up to the first zero byte.
QByteArray textOf(const QByteArray& bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// The record's double-zero-terminated list of descriptions and patterns. The list ends at an
// empty description; a description without its pattern is dropped.
QList<FileFilter> recordFilters(const QByteArray& filter) {
    QList<FileFilter> filters;
    qsizetype pos = 0;
    auto next = [&](QByteArray& piece) {
        const qsizetype zero = filter.indexOf('\0', pos);
        if (zero < 0)
            return false;
        piece = filter.mid(pos, zero - pos);
        pos = zero + 1;
        return true;
    };
    QByteArray description;
    QByteArray pattern;
    while (next(description) && !description.isEmpty() && next(pattern))
        filters.append({fromGbk(description), fromGbk(pattern)});
    return filters;
}

// Why the system dialog would not accept this choice and stay open; empty when it would.
QString refusalOf(const QStringList& files, bool fileMustExist, bool pathMustExist) {
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (pathMustExist && !QFileInfo(info.absolutePath()).isDir())
            return QStringLiteral("%1\n路径不存在。\n请检查路径是否正确。").arg(file);
        if (fileMustExist && (!info.exists() || info.isDir()))
            return QStringLiteral("%1\n文件不存在。\n请检查文件名是否正确。").arg(file);
    }
    return {};
}

// The chosen files in the buffer's form: one full path and a zero byte, or the folder, a zero
// byte, each name followed by a zero byte, and a final zero byte. Empty when several files lie
// in different folders, which that form cannot express.
QByteArray answerBytes(const QStringList& files, bool multiSelect) {
    if (!multiSelect || files.size() == 1)
        return toGbk(files.first()) + '\0';
    const QString folder = QFileInfo(files.first()).absolutePath();
    QByteArray answer = toGbk(folder) + '\0';
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (info.absolutePath() != folder)
            return {};
        answer += toGbk(info.fileName()) + '\0';
    }
    return answer + '\0';
}

// The dialog the record describes, for a file-name buffer of capacity bytes.
FileDialogRequest requestOf(const OPENFILENAMEA& record, FileDialogRequest::Mode mode,
                            qsizetype capacity) {
    const uint32_t flags = record.Flags;
    FileDialogRequest request;
    request.mode = mode;
    request.owner = windowFromHandle(record.hwndOwner);
    request.title = fromGbk(textOf(record.lpstrTitle));
    request.filters = qtNameFilters(recordFilters(record.lpstrFilter));
    const qsizetype filterIndex = qsizetype(record.nFilterIndex) - 1;
    request.filterIndex =
        filterIndex >= 0 && filterIndex < request.filters.size() ? filterIndex : 0;
    request.initialDir = fromGbk(textOf(record.lpstrInitialDir));
    request.initialName = fromGbk(textOf(record.lpstrFile.left(capacity)));
    request.defaultSuffix = fromGbk(textOf(record.lpstrDefExt));
    request.multiSelect = flags & OFN_ALLOWMULTISELECT;
    // The desktop cannot ask whether to create a missing file, so under a create prompt the
    // person's confirming the dialog stands for their yes.
    request.fileMustExist = mode == FileDialogRequest::Mode::Open && (flags & OFN_FILEMUSTEXIST) &&
                            !(flags & OFN_CREATEPROMPT);
    request.overwritePrompt = flags & OFN_OVERWRITEPROMPT;
    return request;
}

int32_t runDialog(OPENFILENAMEA& record, Desktop& desktop, FileDialogRequest::Mode mode) {
    const qsizetype capacity = std::min<qsizetype>(record.nMaxFile, record.lpstrFile.size());
    if (record.lStructSize != kOpenFileNameSize || capacity <= 0 ||
        ((record.Flags & OFN_ENABLEHOOK) && !record.lpfnHook))
        return 0;

    const FileDialogRequest request = requestOf(record, mode, capacity);
    const bool pathMustExist = record.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    for (;;) {
        const FileDialogResult result = desktop.showFileDialog(request);
        if (!result.accepted || result.files.isEmpty())
            return 0;
        const QString refusal = refusalOf(result.files, request.fileMustExist, pathMustExist);
        if (!refusal.isEmpty()) {
            desktop.MessageBox(request.owner, refusal, kErrorMessage);
            continue;
        }
        const QByteArray answer = answerBytes(result.files, request.multiSelect);
        if (answer.isEmpty() || answer.size() > capacity)
            return 0;
        char* buffer = record.lpstrFile.data();
        std::memcpy(buffer, answer.constData(), answer.size());
        std::fill(buffer + answer.size(), buffer + capacity, '\0');
        if (result.filterIndex >= 0 && result.filterIndex < request.filters.size())
            record.nFilterIndex = uint32_t(result.filterIndex) + 1;
        return 1;
    }
}

} // namespace

int32_t GetOpenFileNameA(OPENFILENAMEA& record, Desktop& desktop) {
    return runDialog(record, desktop, FileDialogRequest::Mode::Open);
}

int32_t GetSaveFileNameA(OPENFILENAMEA& record, Desktop& desktop) {
    return runDialog(record, desktop, FileDialogRequest::Mode::Save);
}

int32_t GetModuleHandleA(const QByteArray& moduleName) {
    if (moduleName.isEmpty())
        return kProgramModuleHandle;
    const QByteArray own = toGbk(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    return moduleName.compare(own, Qt::CaseInsensitive) == 0 ? kProgramModuleHandle : 0;
}
