#pragma once

#include "app/app_context.h"
#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "resizer/resize_window.h"
#include "scripted_desktop.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A resize window's surroundings: fresh globals, a scripted desktop, a source and a target
// folder, and the person's moves on the window.
class ResizeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(source_.isValid());
        ASSERT_TRUE(target_.isValid());
        settings_.chatContactUrl = QStringLiteral("http://127.0.0.1:9/contact.html");
    }

    template <class T> T* find(ResizeWindow& window, const char* name) {
        T* control = window.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void setText(ResizeWindow& window, const char* box, const QString& text) {
        find<QLineEdit>(window, box)->setText(text);
    }
    // Fills the boxes for a run from source_ into target_ at the given sizes.
    void prepare(ResizeWindow& window, const QString& width, const QString& height,
                 const QString& strip) {
        setText(window, "编辑框1", width);
        setText(window, "编辑框2", height);
        setText(window, "编辑框5", strip);
        setText(window, "编辑框3", source_.path());
        setText(window, "编辑框4", target_.path());
    }
    void click(ResizeWindow& window, const char* button) {
        find<QPushButton>(window, button)->click();
    }
    QStringList targetFiles() const {
        return QDir(target_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QString Target(const QString& name) const { return target_.filePath(name); }
    QString sourcePath(const QString& name) const { return source_.filePath(name); }

    ScriptedDesktop desktop_;
    ProgramGlobals globals_;
    Settings settings_ = Settings::defaults();
    ScratchFolder scratch_;
    AppContext context_{globals_, desktop_, settings_, scratch_};
    QTemporaryDir source_;
    QTemporaryDir target_;
};

// The output names of a batch of count pictures: 1_1.jpg ... count_1.jpg.
inline QStringList numbered(int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("%1_1.jpg").arg(i);
    return names;
}
