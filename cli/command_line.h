#pragma once

// The program run from a shell with a command word (resize, ip, watermark): no window, no
// display, no browser engine.
class CommandLine {
public:
    // The arguments start with a command word rather than nothing or a Qt option.
    static bool wanted(int argc, char** argv);
    // Runs the command and returns the exit code.
    static int run(int argc, char** argv);
};
