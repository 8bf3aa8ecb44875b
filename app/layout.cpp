#include "app/layout.h"

void SetUpWindow(QWidget* window, const QString& title, int width, int height) {
    window->setWindowTitle(title);
    window->setGeometry(50, 50, width, height);
}
