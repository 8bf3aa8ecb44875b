#include "watermark/common_file_dialog.h"

#include "app/desktop.h"

namespace {

// "description|patterns|description|patterns...": a description left without its patterns
// at the end is dropped.
QList<FileFilter> pipeTextFilters(const QString& pipeText) {
    const QStringList parts = pipeText.split(QLatin1Char('|'));
    QList<FileFilter> filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters.append({parts[i], parts[i + 1]});
    return filters;
}

} // namespace

bool CommonFileDialog::Show(Desktop& desktop, QWidget* owner) {
    FileDialogRequest request;
    request.mode =
        type == Type::Save ? FileDialogRequest::Mode::Save : FileDialogRequest::Mode::Open;
    request.owner = owner;
    request.filters = qtNameFilters(pipeTextFilters(filter));
    // The program completes the chosen name with an extension the dialog never sees, so the
    // dialog's own question would ask about another file: the caller asks about the name it
    // will write.
    request.overwritePrompt = false;
    const FileDialogResult result = desktop.showFileDialog(request);
    if (!result.accepted || result.files.isEmpty())
        return false;
    fileName = result.files.first();
    filterIndex = result.filterIndex;
    return true;
}
