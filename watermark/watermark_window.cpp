#include "watermark/watermark_window.h"

#include "app/layout.h"

WatermarkWindow::WatermarkWindow(AppContext context, QWidget* parent) : QDialog(parent), context_(context) {
    SetUpWindow(this, QStringLiteral("真人秀加水印"), 772, 637);
}
