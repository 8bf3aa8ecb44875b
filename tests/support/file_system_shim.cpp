// Preloaded (LD_PRELOAD) into the program under test to make this machine's file system look
// like one that lacks some of what a local disk has, as network and FUSE mounts do.
// ZORVELTA_SHIM_REFUSE lists what is missing: "tmpfile" (no unnamed files), "renameat2" (no
// exclusive rename), "link" (no hard links), "fsync" (a disk that cannot flush what was
// written: a pulled stick, a full network share). Each refusal is noted, a line a call, in the file
// ZORVELTA_SHIM_LOG names, so that a test can see the shim was in force.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool refused(const char* what) {
    const char* list = std::getenv("ZORVELTA_SHIM_REFUSE");
    if (!list || !std::strstr(list, what))
        return false;
    if (const char* log = std::getenv("ZORVELTA_SHIM_LOG")) {
        const int fd = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"))(
            log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const size_t length = std::strlen(what);
            if (::write(fd, what, length) < 0 || ::write(fd, "\n", 1) < 0) {
            }
            ::close(fd);
        }
    }
    return true;
}

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool unnamed(int flags) {
    return (flags & O_TMPFILE) == O_TMPFILE;
}

mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) || unnamed(flags) ? mode_t(va_arg(arguments, int)) : 0;
}

// An open that refuses unnamed files when told to, else the next library's.
int openThrough(const char* name, const char* path, int flags, mode_t mode) {
    if (unnamed(flags) && refused("tmpfile")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return next<int (*)(const char*, int, ...)>(name)(path, flags, mode);
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openThrough("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openThrough("open64", path, flags, mode);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    if (refused("renameat2")) {
        errno = EINVAL;
        return -1;
    }
    return next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
        fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) {
    if (refused("link")) {
        errno = EPERM;
        return -1;
    }
    return next<int (*)(const char*, const char*)>("link")(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (refused("link")) {
        errno = EPERM;
        return -1;
    }
    return next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromFolder, from,
                                                                            toFolder, to, flags);
}

int fsync(int fd) {
    if (refused("fsync")) {
        errno = EIO;
        return -1;
    }
    return next<int (*)(int)>("fsync")(fd);
}

} // extern "C"
