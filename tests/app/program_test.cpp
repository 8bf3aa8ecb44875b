/*
 * Checks that runProgram clears the picture list before the start window is built, and clears it
 * again on exit after that window closes. The run must return exit code 0.
 */
#include "app/program.h"
#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "scripted_desktop.h"

#include <QTimer>
#include <gtest/gtest.h>

TEST(Program, StartsWithEmptyListAndReleasesItOnCloseWithExitCodeZero) {
    ProgramGlobals globals;
    // A leftover entry here proves the list is emptied before the factory runs, not merely found
    // empty.
    globals.gPictureFiles = {"/stale/a.jpg"};
    ScriptedDesktop desktop;
    const Settings settings = Settings::defaults();
    ScratchFolder scratch;
    QStringList seenAtStart{"unset"};
    QWidget* shown = nullptr;
    const int code = runProgram({globals, desktop, settings, scratch}, [&](AppContext context) {
        seenAtStart = context.globals.gPictureFiles; // start window loads after the list is made
        auto window = std::make_unique<QWidget>();
        shown = window.get();
        // A collection during the run; the exit routine must release it.
        QTimer::singleShot(0, [&globals, &shown] {
            // This runs only once the event loop has started. The list it fills must be gone after
            // runProgram returns.
            globals.gPictureFiles = {"/x/1.jpg", "/x/2.gif"};
            shown->close();
        });
        return window;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seenAtStart.isEmpty());
    EXPECT_TRUE(globals.gPictureFiles.isEmpty());
}
