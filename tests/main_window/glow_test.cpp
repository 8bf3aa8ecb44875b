// What of the see-through main window reaches the screen: only the key colour is cut, so any
// pixel close to it but not it stays as a dark speck over a light desktop.
#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "main_window/main_window.h"
#include "platform/skin.h"
#include "scripted_desktop.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

TEST(SeeThroughMainWindow, NoPixelThatShowsIsNearTheKeyBlack) {
    ProgramGlobals globals;
    ScriptedDesktop desktop;
    const Settings settings = Settings::defaults();
    ScratchFolder scratch;
    Skin skin;
    MainWindow window(AppContext{globals, desktop, settings, scratch, nullptr, &skin});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.UpdateClock(); // the clock's caption, as after the first tick
    QApplication::processEvents();

    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Each label stands on the glow's plate; a plate fading out towards the key black would
    // leave a rim of near-black pixels.
    int labels = 0;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        ++labels;
        const QRect area(label->mapTo(&window, QPoint(0, 0)) - QPoint(8, 8),
                         label->size() + QSize(16, 16));
        int dark = 0;
        for (int y = std::max(0, area.top()); y <= std::min(shot.height() - 1, area.bottom());
             ++y) {
            for (int x = std::max(0, area.left()); x <= std::min(shot.width() - 1, area.right());
                 ++x) {
                const QRgb pixel = shot.pixel(x, y);
                const int brightest = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
                if (pixel != qRgb(0, 0, 0) && brightest < 0x20)
                    ++dark;
            }
        }
        EXPECT_EQ(dark, 0) << label->objectName().toStdString();
    }
    EXPECT_GE(labels, 6);
}
