#include "app/sibling_program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// This program's own folder, from the kernel: never from argv[0] or the environment, which
// whoever starts the program controls.
std::string ownFolder() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string exe(path, size_t(length));
    return exe.substr(0, exe.rfind('/'));
}

} // namespace

std::vector<std::string> programPartPaths(const char* name) {
    const std::string folder = ownFolder();
    if (folder.empty())
        return {};
    // Beside this program (a build tree, or one part beside another when installed), then the
    // parts' folder from bin/ of an installed tree.
    return {folder + '/' + name, folder + "/../libexec/zorvelta/" + name};
}

int runSibling(const char* name, char** argv) {
    int error = ENOENT;
    for (const std::string& candidate : programPartPaths(name)) {
        ::execv(candidate.c_str(), argv);
        if (errno != ENOENT)
            error = errno;
    }
    std::fprintf(stderr, "zorvelta：无法启动程序的组成部分 %s（%s）；程序的安装不完整。\n", name,
                 std::strerror(error));
    return 1;
}
