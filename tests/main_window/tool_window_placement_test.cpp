// The tool windows on a real X server with a window manager, as a person meets them: each opens
// centred on the main window that opened it, wherever that stands, and keeps its designed size
// when the window system is asked to resize it; the composer's own dialogs open centred on it.
#include "app/program_globals.h"
#include "app/qt_desktop.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "main_window/main_window.h"
#include "platform/skin.h"
#include "scripted_desktop.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// How far, in pixels, a centre may lie from where it is meant to (odd sizes halve unevenly).
constexpr int kCentreSlack = 2;
// Ceiling for anything the window manager does.
constexpr int kWindowManagerWaitMs = 20000;

bool framed(const QWidget* window) {
    return window->frameGeometry() != window->geometry();
}

std::string describe(const QWidget* window) {
    const QRect f = window->frameGeometry();
    const QRect g = window->geometry();
    return QStringLiteral("frame %1,%2 %3x%4 client %5,%6 %7x%8")
        .arg(f.x())
        .arg(f.y())
        .arg(f.width())
        .arg(f.height())
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height())
        .toStdString();
}

bool centredOn(const QWidget* window, const QWidget* opener, int slack = kCentreSlack) {
    const QPoint offset = window->frameGeometry().center() - opener->frameGeometry().center();
    return std::abs(offset.x()) <= slack && std::abs(offset.y()) <= slack;
}

// Qt centres a dialog by its own reckoning of the frames: as near as a title bar's height.
int titleSlack(const QWidget* window) {
    return window->geometry().top() - window->frameGeometry().top() + kCentreSlack;
}

// Asks the window system, as a window manager's resize does, for a new size of the window.
void askToResize(const QWidget* window, QSize size) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("windowsize"), QString::number(window->winId()),
                   QString::number(size.width()), QString::number(size.height())});
    ASSERT_TRUE(xdotool.waitForFinished(kWindowManagerWaitMs));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// Clicks the button; check runs on the modal window the click opens, shown and framed, and
// the window is closed afterwards, whatever check found.
void whileOpen(QWidget* button, const std::function<void(QWidget*)>& check) {
    bool checked = false;
    bool closed = false;
    QTimer::singleShot(0, [&] {
        QWidget* opened = nullptr;
        const auto close = qScopeGuard([&] {
            if (opened)
                opened->close();
            closed = true;
        });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                opened = QApplication::activeModalWidget();
                return opened && opened->isVisible() && framed(opened);
            },
            kWindowManagerWaitMs))
            << "no framed window opened";
        check(opened);
        checked = true;
    });
    QTest::mouseClick(button, Qt::LeftButton);
    // A window opened with exec() is closed by now; one opened with open() soon.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 3 * kWindowManagerWaitMs));
    EXPECT_TRUE(checked);
}

class ToolWindowPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "runs on an X server with a window manager (see tests/main_window/CMakeLists.txt)";
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        ASSERT_TRUE(QTest::qWaitFor([&] { return framed(&main); }, kWindowManagerWaitMs))
            << "no window manager framed the main window";
    }
    // Moves the main window's frame to topLeft, as a person drags it there.
    void moveMainTo(QPoint topLeft) {
        main.move(topLeft);
        ASSERT_TRUE(QTest::qWaitFor([&] { return main.frameGeometry().topLeft() == topLeft; },
                                    kWindowManagerWaitMs));
    }
    QPushButton* button(const char* name) {
        auto* found = main.findChild<QPushButton*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    ProgramGlobals globals;
    ScriptedDesktop desktop;
    Settings settings = Settings::defaults();
    ScratchFolder scratch;
    Skin skin;
    MainWindow main{AppContext{globals, desktop, settings, scratch, nullptr, &skin}};
};

} // namespace

// Each tool window, with the main window in two places: centred on it, and refusing a resize
// that a window beside it (with no fixed size) takes.
TEST_F(ToolWindowPlacement, ToolWindowsOpenCentredOnTheMainWindowAtTheirDesignedSize) {
    const struct {
        const char* button;
        QSize size;
    } tools[] = {{"按钮2", {380, 300}}, {"按钮4", {772, 637}}, {"按钮5", {526, 207}}};
    QWidget resizable;
    resizable.resize(200, 150);
    resizable.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&resizable));

    for (const QPoint place : {QPoint(420, 330), QPoint(180, 150)}) {
        moveMainTo(place);
        for (const auto& tool : tools) {
            whileOpen(button(tool.button), [&](QWidget* opened) {
                EXPECT_TRUE(
                    QTest::qWaitFor([&] { return centredOn(opened, &main); }, kWindowManagerWaitMs))
                    << tool.button << " " << describe(opened) << ", main " << describe(&main);
                EXPECT_EQ(opened->size(), tool.size) << tool.button;

                // The requests are handled in order: once the other window took its new size,
                // the tool window's request has been answered too.
                askToResize(opened, tool.size + QSize(300, 200));
                const QSize wanted = resizable.size() + QSize(40, 30);
                askToResize(&resizable, wanted);
                ASSERT_TRUE(QTest::qWaitFor([&] { return resizable.size() == wanted; },
                                            kWindowManagerWaitMs));
                EXPECT_EQ(opened->size(), tool.size) << tool.button << " was resized";
            });
        }
    }
}

// Near the screen's corner a centred tool window would reach past the edge: it is kept on the
// screen whole.
TEST_F(ToolWindowPlacement, AToolWindowStaysOnTheScreen) {
    const QRect screen = main.screen()->availableGeometry();
    moveMainTo(screen.bottomRight() -
               QPoint(main.frameGeometry().width() - 1, main.frameGeometry().height() - 1));
    whileOpen(button("按钮4"), [&](QWidget* opened) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(opened->frameGeometry()); },
                                    kWindowManagerWaitMs))
            << opened->frameGeometry().x() << "," << opened->frameGeometry().y();
    });
}

// The composer's dialogs: a message box and 文字水印… open centred on the composer.
TEST_F(ToolWindowPlacement, TheComposersDialogsOpenCentredOnIt) {
    moveMainTo({420, 330});
    whileOpen(button("按钮4"), [&](QWidget* composer) {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return centredOn(composer, &main); }, kWindowManagerWaitMs));
        whileOpen(composer->findChild<QPushButton*>(QStringLiteral("文字水印")),
                  [&](QWidget* dialog) {
                      EXPECT_TRUE(QTest::qWaitFor(
                          [&] { return centredOn(dialog, composer, titleSlack(composer)); },
                          kWindowManagerWaitMs))
                          << describe(dialog) << ", composer " << describe(composer);
                  });
        bool boxChecked = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = nullptr;
            const auto close = qScopeGuard([&] {
                if (box)
                    box->close();
            });
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    box = QApplication::activeModalWidget();
                    return qobject_cast<QMessageBox*>(box) && framed(box);
                },
                kWindowManagerWaitMs));
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return centredOn(box, composer, titleSlack(composer)); },
                                kWindowManagerWaitMs))
                << describe(box) << ", composer " << describe(composer);
            boxChecked = true;
        });
        QtDesktop().MessageBox(composer, QStringLiteral("保存成功"), kPlainMessage);
        EXPECT_TRUE(boxChecked);
    });
}
