#include "watermark/common_file_dialog.h"

#include "app/desktop.h"

bool CommonFileDialog::Show(Desktop& desktop, QWidget* owner) {
    FileDialogRequest request;
    request.mode =
        type == Type::Save ? FileDialogRequest::Mode::Save : FileDialogRequest::Mode::Open;
    request.owner = owner;
    request.filters = FiltersFromPipeText(filter);
    const FileDialogResult result = desktop.ShowFileDialog(request);
    if (!result.accepted || result.files.isEmpty())
        return false;
    fileName = result.files.first();
    filterIndex = result.filterIndex;
    return true;
}
