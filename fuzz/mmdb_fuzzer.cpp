// The MaxMind DB reader (libmaxminddb over our sealed copy) on any bytes: the bytes are
// written to a memory file and opened by its name, as a file on disk would be.
#include "fuzz/location_fuzz.h"
#include "ip_data/mmdb_reader.h"

#include <sys/mman.h>
#include <unistd.h>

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
        const auto reader = MmdbReader::open(path, &damage);
        if (reader)
            exerciseLocationReader(*reader, data, size);
        else if (damage.isEmpty())
            std::abort();
    }
    close(fd);
    return 0;
}
