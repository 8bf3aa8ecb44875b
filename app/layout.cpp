#include "app/layout.h"

#include <QApplication>

namespace {

// AR PL UMing's Simplified Chinese face (Debian's fonts-arphic-uming): a Ming face with the
// designed face's metrics at 12 pixels.
const QString kSongFace = QStringLiteral("AR PL UMing CN");

} // namespace

void SetUpWindow(QWidget* window, const QString& title, int width, int height) {
    window->setWindowTitle(title);
    window->setGeometry(50, 50, width, height);
}

QFont ProgramFont() {
    QFont font(kSongFace);
    font.setPixelSize(12);
    font.setStyleHint(QFont::Serif);
    return font;
}

void UseProgramFont() {
    QFont::insertSubstitution(QStringLiteral("宋体"), kSongFace);
    QApplication::setFont(ProgramFont());
}

