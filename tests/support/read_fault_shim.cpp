// Preloaded into a process under test (LD_PRELOAD), makes read(2) fail with EIO on one file once
// its offset reaches a given byte: a disk that fails in the middle of a file, which no file a
// test can make does. ZORVELTA_READ_FAULT is "OFFSET:PATH", PATH as /proc/self/fd names it.
// Every other read goes through untouched.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

extern "C" {

// Looked up by a test to see that the shim is loaded.
int zorvelta_read_fault_shim = 1;

ssize_t read(int fd, void* buffer, size_t count) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read realRead = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    const char* fault = std::getenv("ZORVELTA_READ_FAULT");
    char* path = nullptr;
    const long long offset = fault ? std::strtoll(fault, &path, 10) : 0;
    if (fault && *path == ':') {
        char link[64];
        char target[PATH_MAX];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = readlink(link, target, sizeof target - 1);
        if (length > 0) {
            target[length] = '\0';
            const off_t at = std::strcmp(target, path + 1) == 0 ? lseek(fd, 0, SEEK_CUR) : -1;
            if (at >= offset) {
                errno = EIO;
                return -1;
            }
            if (at >= 0 && static_cast<long long>(count) > offset - at)
                count = size_t(offset - at);
        }
    }
    return realRead(fd, buffer, count);
}

// What a fortified read() becomes when the compiler knows the buffer's size.
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t) {
    return read(fd, buffer, count);
}
}
