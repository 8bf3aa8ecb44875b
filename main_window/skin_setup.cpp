#include "main_window/apply_skin.h"
#include "main_window/main_window.h"

#include "app/window_handle.h"
#include "platform/win32_window.h"

#include <QFrame>

void MainWindow::SkinMainWindow() {
    // Twice, reading the handle and the key afresh each time. The second pass writes and
    // attaches the same skin and sets the same attributes again, leaving the window as the
    // first pass made it.
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t window = GetWindowHandle(this);
        // The picture box's background colour is the key, so the black box vanishes and
        // only the controls on it remain.
        auto* pictureBox = findChild<QFrame*>(QStringLiteral("图片框1"));
        const int32_t colorKey =
            pictureBox ? ToColorRef(pictureBox->palette().color(QPalette::Window)) : 0;
        ApplySkin(window, colorKey, 200, 1);
    }
}
