#pragma once

#include <string>
#include <vector>

// The program comes in three parts, so that a command loads only the libraries it uses:
// zorvelta (the command line's core), zorvelta-pictures (resize, watermark) and
// zorvelta-windows. The first starts the others in its place.
inline constexpr char kPicturesProgram[] = "zorvelta-pictures";
inline constexpr char kWindowsProgram[] = "zorvelta-windows";

// Replaces this process with the part of that name, given the same arguments: the part is
// found beside this program (a build tree) or in ../libexec/zorvelta/ from its folder (an
// installed tree). Returns only when it could not be started, with the exit code, having said why.
int runSibling(const char* name, char** argv);

// Where a part of that name may be: beside this program, then in ../libexec/zorvelta/ from its
// folder, both found from the kernel's record of this program's file.
std::vector<std::string> programPartPaths(const char* name);
