#pragma once

// The commands that work on pictures, resize and watermark, run headless by zorvelta-pictures.
namespace PictureCommands {

// Runs the command that argv[1] names and returns the exit code.
int run(int argc, char** argv);

} // namespace PictureCommands
