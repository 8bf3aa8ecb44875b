// The MaxMind DB reader (libmaxminddb over our sealed copy) on any bytes: the bytes are
// written to a memory file and opened by its name, as a file on disk would be.
//
// libmaxminddb before 1.8 leaks the metadata lists it has built when MMDB_open refuses a file
// (fixed upstream in pull request 356); Debian 12 carries 1.7.1. A file the library refuses is
// therefore opened with leak checks off (memory errors are still caught); every file it accepts
// is opened, used and closed under the full checks.
#include "fuzz/location_fuzz.h"
#include "ip_data/mmdb_reader.h"

#include <maxminddb.h>
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

bool libraryRefuses(const QString& path) {
    __lsan_disable();
    MMDB_s db{};
    const bool refused =
        MMDB_open(path.toLocal8Bit().constData(), MMDB_MODE_MMAP, &db) != MMDB_SUCCESS;
    if (!refused)
        MMDB_close(&db);
    __lsan_enable();
    return refused;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("fuzz-mmdb", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(fd, data + done, size - done);
        if (wrote <= 0)
            break;
        done += size_t(wrote);
    }
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    if (MmdbReader::recognise(path)) {
        QString damage;
        const bool refused = libraryRefuses(path);
        if (refused)
            __lsan_disable();
        const auto reader = MmdbReader::open(path, &damage);
        if (refused)
            __lsan_enable();
        if (reader)
            exerciseLocationReader(*reader, data, size);
        else if (damage.isEmpty())
            std::abort();
    }
    close(fd);
    return 0;
}
