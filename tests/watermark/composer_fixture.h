/*
 * Gives each test a WatermarkWindow built over its own ProgramGlobals, ScriptedDesktop, default
 * Settings and ScratchFolder, with a temporary folder for pictures. Helpers find controls by
 * object name. Each load queues the desktop's answer to the file dialog before pressing the
 * button. There are two ways to press: click() calls the button directly and needs no shown
 * window, while clickButton() sends a mouse click through QTest, which is meant for the window
 * shown by showWindow().
 */
#pragma once

#include "app/app_context.h"
#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "platform/animation_canvas.h"
#include "scripted_desktop.h"
#include "test_pictures.h"
#include "watermark/watermark_window.h"

#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// A composer window over fresh globals and a scripted desktop, with a folder for pictures.
class Composer : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ProgramGlobals globals;
    ScriptedDesktop desktop;
    Settings settings = Settings::defaults();
    ScratchFolder scratch;
    // Declared last, so it is built after the members passed in its AppContext and destroyed
    // before them.
    WatermarkWindow window{AppContext{globals, desktop, settings, scratch}};

    template <class T> T* Control(const char* name) {
        T* control = window.findChild<T*>(QString::fromUtf8(name));
        // A missing name fails the test, but nullptr is still returned.
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    AnimationCanvas* canvas() { return Control<AnimationCanvas>("显示动画框"); }
    QSlider* scaleSlider() { return Control<QSlider>("滑块条2"); }
    QSlider* transparencySlider() { return Control<QSlider>("滑块条1"); }
    QScrollBar* verticalBar() { return Control<QScrollBar>("纵向滚动条1"); }
    QScrollBar* horizontalBar() { return Control<QScrollBar>("横向滚动条1"); }
    void click(const char* name) { Control<QPushButton>(name)->click(); }

    QString picture(const QString& name, QSize size, QColor colour) {
        return savePicture(solidPicture(size, colour), dir.filePath(name));
    }
    void LoadBackground(const QString& path) {
        // Queued first, because the dialog is asked for during the click itself.
        desktop.answerFileDialog({path});
        click("载入背景图");
    }
    void loadWatermark(const QString& path) {
        desktop.answerFileDialog({path});
        click("载入水印");
    }
    QPoint watermarkPosition() {
        // Canvas coordinates of the object whose id is in globals.gWatermarkObject.
        return {canvas()->GetObjectLeft(globals.gWatermarkObject),
                canvas()->GetObjectTop(globals.gWatermarkObject)};
    }
    QSize canvasSize() { return canvas()->size(); }

    // The window shown, and the mouse through the window system, as a person uses them.
    void showWindow() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void clickButton(const char* name) {
        // With no position given, the click lands at the widget's centre.
        QTest::mouseClick(Control<QAbstractButton>(name), Qt::LeftButton);
    }
    void chooseBackground(const QString& path) {
        desktop.answerFileDialog({path});
        clickButton("载入背景图");
    }
    void chooseWatermarkPicture(const QString& path) {
        desktop.answerFileDialog({path});
        clickButton("载入水印");
    }
};
