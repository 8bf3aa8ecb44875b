#include "resizer/resize_window.h"

#include "app/layout.h"

ResizeWindow::ResizeWindow(AppContext context, QWidget* parent) : QDialog(parent), context_(context) {
    SetUpWindow(this, QStringLiteral("图片处理功能"), 526, 207);
}
