#pragma once

#include "app/app_context.h"
#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "scripted_desktop.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

class QDialog;
class QWidget;

// What the windows of these tests are handed, with a scripted person, and a folder of real
// pictures: red.jpg and blue.png (40 x 30, one colour each) in photos/, and a text named
// notes.jpg beside them.
class DesktopWindows : public ::testing::Test {
protected:
    void SetUp() override;
    AppContext context() { return {globals_, desktop_, settings_, scratch_}; }

    ProgramGlobals globals_;
    ScriptedDesktop desktop_;
    Settings settings_ = Settings::defaults();
    ScratchFolder scratch_;
    QTemporaryDir dir_;
    QString photos_, red_, blue_, notes_;
};

// Runs open (which may return at once or only when the window closes); once the tool window it
// opens is shown, runs check on it, then closes it. Fails the test when no window came.
void withToolWindow(const std::function<void()>& open, const std::function<void(QDialog*)>& check);

// Drags the local paths onto the widget through the window system, as a file manager does
// (file addresses, and their text too, as Dolphin and Nautilus give it), and drops them when
// the window takes the drag. Whether it took the drag.
bool dropPaths(QWidget* target, const QStringList& paths);

// The window refuses the drag of these paths. Where it takes them after all, the window they
// open is closed again, so that the test goes on.
bool refusesDrop(QWidget* target, const QStringList& paths);

// Whether the window as shown, once it has painted, has the area mostly of the colour.
bool showsColour(QWidget* window, const QRect& area, QColor colour);
