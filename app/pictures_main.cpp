#include "cli/picture_commands.h"

// The picture commands' part of the program, started by zorvelta in its place.
int main(int argc, char** argv) {
    return PictureCommands::run(argc, argv);
}
