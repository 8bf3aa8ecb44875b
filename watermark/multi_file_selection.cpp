#include "watermark/multi_file_selection.h"

#include "app/desktop.h"
#include "watermark/open_filters.h"

QStringList SelectMultipleFiles(QWidget* ownerWindow, Desktop& desktop) {
    // The chosen paths come straight from the desktop's dialog: a text joined with ";" in a
    // buffer of 2048 GBK bytes would lose names holding ";" or characters outside GBK, and
    // refuse a selection of more than a few dozen pictures.
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.owner = ownerWindow;
    request.multiSelect = true;
    request.filters =
        qtNameFilters(withEveryPicture({{QStringLiteral("图像文件"), QStringLiteral("*.bmp")},
                                        {QStringLiteral("jpg"), QStringLiteral("*.jpg")},
                                        {QStringLiteral("gif"), QStringLiteral("*.gif")},
                                        {QStringLiteral("png"), QStringLiteral("*.png")}}));
    const FileDialogResult chosen = desktop.showFileDialog(request);
    return chosen.accepted ? chosen.files : QStringList();
}
