#include "watermark/multi_file_selection.h"

#include "app/text.h"
#include "platform/win32/window_handle.h"
#include "watermark/file_dialog.h"

#include <QScopeGuard>

void SelectMultipleFiles(QWidget* ownerWindow, Desktop& desktop, bool& running) {
    if (running)
        return;
    running = true;
    const auto done = qScopeGuard([&running] { running = false; });

    FileDialog dialog(desktop);
    dialog.Setup(toGbk(QStringLiteral("图像文件|*.bmp|jpg|*.jpg|gif|*.gif|png|*.png")),
                 /*filterIndex=*/std::nullopt, /*initialDir=*/std::nullopt,
                 /*defaultExt=*/std::nullopt, /*createPrompt=*/std::nullopt,
                 /*fileMustExist=*/std::nullopt, /*overwritePrompt=*/std::nullopt,
                 /*pathMustExist=*/std::nullopt, /*noChangeDir=*/std::nullopt,
                 /*multiSelect=*/true);
    constexpr int32_t saveDialog = 1;
    QByteArray fileNames;
    dialog.Show(GetWindowHandle(ownerWindow), saveDialog, fileNames, /*dialogTitle=*/std::nullopt,
                /*enableHook=*/1);
}
