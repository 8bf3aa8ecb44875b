#pragma once

// The program run from a shell with a command word (resize, ip, watermark): no window, no
// display, no browser engine.
class CommandLine {
public:
    // There are arguments for the command line: a command word, or an option such as --help,
    // which it answers without a window. Paths and --resizer, --composer, --ip are the windows'.
    static bool wanted(int argc, char** argv);
    // Runs the command (or answers the option) and returns the exit code.
    static int run(int argc, char** argv);
    // The windows cannot be shown: no display to show them on, as far as the environment tells.
    static bool noDisplay();
    // Says so on standard error, with the way to the commands; gives the exit code (2).
    static int refuseWindows();
};
