#include "main_window/main_window.h"

void MainWindow::SkinMainWindow() {
    // The skin and the colour key are installed here once the controls exist.
}
