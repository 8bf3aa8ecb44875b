/*
 * Helpers for see-through window tests. They build one-colour windows and patches and wait on the
 * event loop. They compare regions, and turn a window handle's colour-key region into the area
 * that shows.
 */
#include "see_through.h"

#include "platform/win32/window_functions.h"
#include "platform/win32/window_handle.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFrame>
#include <QTest>

QByteArray skinResource() {
    QFile file(QStringLiteral(":/resources/SkinH.She"));
    // Empty when the resource cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool waitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(10);
    // Checked once more after the loop, so the result matches the final state even when time ran
    // out.
    return done();
}

QFrame* colouredFrame(QWidget* parent, QRect geometry, QColor colour) {
    auto* frame = new QFrame(parent);
    frame->setGeometry(geometry);
    // Without auto-fill the palette colour would not be painted.
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, colour);
    frame->setPalette(palette);
    return frame;
}

bool sameArea(const QRegion& a, const QRegion& b) {
    // The symmetric difference is empty only when each pixel is in both regions or in neither.
    return a.xored(b).isEmpty();
}

// No parent, so this is a top-level window with its own handle.
KeyedWindow::KeyedWindow(QColor background) : window(nullptr) {
    window.resize(120, 80);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, background);
    window.setPalette(palette);
    handle = GetWindowHandle(&window);
}

void KeyedWindow::makeLayered() {
    SetWindowLongA(handle, GWL_EXSTYLE, WS_EX_LAYERED);
}

QRegion shown(int32_t handle) {
    // A window without a key region counts as showing nothing.
    return colorKeyRegion(handle).value_or(QRegion());
}

bool covers(int32_t handle, const QRect& rect) {
    // All of rect shows when nothing of it is left after removing what shows.
    return (QRegion(rect) - shown(handle)).isEmpty();
}
