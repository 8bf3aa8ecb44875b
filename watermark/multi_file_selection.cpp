#include "watermark/multi_file_selection.h"

#include "app/text.h"
#include "app/window_handle.h"
#include "watermark/file_dialog.h"

void SelectMultipleFiles(QWidget* ownerWindow, Desktop& desktop) {
    // Joining the selection lets pending events run, so a second click can arrive while this
    // one is still busy; it is refused.
    static bool running = false;
    if (running)
        return;
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;

    FileDialog dialog(desktop);
    dialog.Setup(ToGbk(QStringLiteral("图像文件|*.bmp|jpg|*.jpg|gif|*.gif|png|*.png")), {}, {}, {},
                 {}, {}, {}, {}, {}, /*multiSelect=*/true);
    QByteArray fileNames;
    dialog.Show(GetWindowHandle(ownerWindow), 1, fileNames, std::nullopt, 1);
}
