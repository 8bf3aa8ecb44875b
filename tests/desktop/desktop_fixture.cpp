/*
 * Helpers the desktop tests share. SetUp fills a temporary folder with two one-colour pictures,
 * and puts a text file with a picture's name beside that folder. withToolWindow watches for the
 * modal dialog that an action opens, runs a check on it, then rejects it. dropPaths sends a
 * file-manager-style drag and drop through the window system. refusesDrop depends on
 * withToolWindow to close any window that an accepted drop opened, and showsColour judges a grab
 * of the window.
 */
#include "desktop_fixture.h"

#include "on_screen.h"
#include "test_pictures.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QMimeData>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

namespace {
// Upper bound in milliseconds for two waits: for the dialog to become active, and for it to close.
constexpr int kWindowWaitMs = 30000;
}

void DesktopWindows::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    photos_ = dir_.filePath("photos");
    ASSERT_TRUE(QDir().mkpath(photos_));
    // Each file sits inside dir_, so the QTemporaryDir removes them all after each test.
    red_ = savePicture(solidPicture({40, 30}, Qt::red), photos_ + "/red.jpg");
    blue_ = savePicture(solidPicture({40, 30}, Qt::blue), photos_ + "/blue.png");
    notes_ = dir_.filePath("notes.jpg");
    // Text bytes under a .jpg name, outside photos_, so the photos folder holds only the two real
    // pictures.
    saveBytes("not a picture", notes_);
}

void withToolWindow(const std::function<void()>& open, const std::function<void(QDialog*)>& check) {
    bool seen = false;
    bool closed = false;
    QTimer poll;
    poll.setInterval(20);
    // Runs every 20 ms from the event loop, which keeps turning while open blocks in a dialog's
    // own loop, so the check still runs inside that loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // seen makes the check run once only, even though the waits below run events while this
        // handler is still active.
        if (seen || !dialog || !dialog->isVisible())
            return;
        seen = true;
        poll.stop();
        // Closed whatever the check found, so that the test goes on.
        const auto close = qScopeGuard([&] {
            dialog->reject();
            closed = true;
        });
        const QDeadlineTimer deadline(kWindowWaitMs);
        // Shown is not yet active, because the window manager gives focus a little later; the wait
        // runs events, so the dialog keeps painting meanwhile.
        while (!dialog->isActiveWindow() && !deadline.hasExpired())
            QTest::qWait(20);
        EXPECT_TRUE(dialog->isActiveWindow());
        check(dialog);
    });
    poll.start();
    open();
    // Both must hold: the guard has rejected the dialog, and no modal widget is left for the next
    // call to find by mistake.
    QTRY_VERIFY_WITH_TIMEOUT(closed && !QApplication::activeModalWidget(), kWindowWaitMs);
    EXPECT_TRUE(seen) << "no tool window opened";
}

bool dropPaths(QWidget* target, const QStringList& paths) {
    QWindow* window = target->window()->windowHandle();
    EXPECT_TRUE(window);
    // The target's centre in the coordinates of its top-level window, since the window system
    // reports positions for each window.
    const QPoint at = target->mapTo(target->window(), target->rect().center());
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    data.setText(paths.join('\n'));
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // A drag move at that point; the reply tells whether the widget under it accepted the data.
    const QPlatformDragQtResponse drag = QWindowSystemInterface::handleDrag(
        window, &data, at, offered, Qt::LeftButton, Qt::NoModifier);
    if (!drag.isAccepted()) {
        // The pointer leaves again.
        QWindowSystemInterface::handleDrag(window, nullptr, at, offered, Qt::NoButton,
                                           Qt::NoModifier);
        return false;
    }
    QWindowSystemInterface::handleDrop(window, &data, at, offered, Qt::LeftButton, Qt::NoModifier);
    return true;
}

bool refusesDrop(QWidget* target, const QStringList& paths) {
    if (!dropPaths(target, paths))
        return true;
    // Inside a modal window an accepted drop is taken as handled there, and no new window is
    // awaited.
    if (target->window()->isModal())
        return false;
    // Otherwise the accepted drop should have opened a tool window, which this waits for and
    // closes; if none opens, the test fails.
    withToolWindow([] {}, [](QDialog*) {});
    return false;
}

bool showsColour(QWidget* window, const QRect& area, QColor colour) {
    const auto mostly = [&](const QImage& shown) {
        // More than half of the pixels must be within 40 of the colour: a 28 x 20 area allows at
        // most 279 other pixels.
        return pixelsNotOfColour(shown, area, colour, 40) < area.width() * area.height() / 2;
    };
    // The image onScreenOnce returns is judged again by the same rule, and that gives the result.
    return mostly(onScreenOnce(window, mostly));
}
