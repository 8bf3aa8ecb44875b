#include "app/sibling_program.h"
#include "cli/command_line.h"

// The program as a shell starts it. It links only Qt Core and Network, so that --version and
// an IP lookup start like any command-line tool; pictures and windows are other parts.
int main(int argc, char** argv) {
    // A command word runs one job headless and leaves.
    if (CommandLine::wanted(argc, argv))
        return CommandLine::run(argc, argv);
    // Without a display Qt would abort with its own English words.
    if (CommandLine::noDisplay())
        return CommandLine::refuseWindows();
    return runSibling(kWindowsProgram, argv);
}
