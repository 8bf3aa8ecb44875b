// In-process lookups in the other database formats: 1,000,000 random addresses answered with
// their columns (DatabaseAnswers over a LocationSet, the file copied), and for a MaxMind DB,
// beside ours, libmaxminddb's own loop over the same addresses (a lookup and the country read).
// Prints: qqwry_per_second zx_per_second mmdb_ours_per_second mmdb_libmaxminddb_per_second
// Usage: bench_ip_formats QQWRY ZX MMDB
#include "ip_data/location_databases.h"

#include <QCoreApplication>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <maxminddb.h>
#include <random>

namespace {

// Runs the work once and divides the count by the wall time it took: 1,000,000 lookups in 0.5 s
// give 2,000,000 per second. The result is stored to a volatile so the work's outcome is used.
double perSecond(const std::function<uint64_t()>& run, uint64_t count) {
    const auto start = std::chrono::steady_clock::now();
    volatile uint64_t sink = run();
    (void)sink;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return double(count) / seconds;
}

// Opens one database file as a LocationSet over a private copy and times answering every address.
// It prints the problem and returns 0 when the file cannot be opened.
double setLookups(const QString& path, const std::vector<IpAddress>& addresses) {
    LocationSet set;
    QString problem;
    if (!set.open({path}, ByteSource::Access::Copy, &problem)) {
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        return 0;
    }
    DatabaseAnswers answers(set);
    return perSecond(
        [&] {
            // Sums each answer's found flag, so the loop's result depends on every lookup.
            uint64_t found = 0;
            for (const IpAddress& address : addresses)
                found += answers.lookup(address).columns->found;
            return found;
        },
        addresses.size());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_ip_formats QQWRY ZX MMDB\n");
        return 2;
    }
    constexpr size_t kCount = 1000000;
    // A fixed seed, so every run draws the same addresses.
    std::mt19937_64 random(20261213);
    std::vector<IpAddress> v4(kCount), v6(kCount);
    for (size_t i = 0; i < kCount; ++i) {
        v4[i] = IpAddress::fromV4(uint32_t(random()));
        // Inside 2000::/3, where the file's networks are.
        v6[i] = {true, (IpNumber(0x2000000000000000ull | (random() >> 3)) << 64) | random()};
    }
    const double qqwry = setLookups(QString::fromLocal8Bit(argv[1]), v4);
    const double zx = setLookups(QString::fromLocal8Bit(argv[2]), v6);
    // The MaxMind file is answered by our own reader here, with the same IPv4 addresses that
    // libmaxminddb gets below.
    const double ours = setLookups(QString::fromLocal8Bit(argv[3]), v4);

    MMDB_s db{};
    // The library maps the file instead of copying it.
    if (MMDB_open(argv[3], MMDB_MODE_MMAP, &db) != MMDB_SUCCESS)
        return 1;
    const double theirs = perSecond(
        [&] {
            uint64_t found = 0;
            for (const IpAddress& address : v4) {
                sockaddr_in in{};
                in.sin_family = AF_INET;
                // sockaddr_in wants the address in network byte order.
                in.sin_addr.s_addr = htonl(address.v4());
                int error = 0;
                MMDB_lookup_result_s result =
                    MMDB_lookup_sockaddr(&db, reinterpret_cast<sockaddr*>(&in), &error);
                // Addresses with no entry are skipped; a hit counts only when its country_code
                // value has data.
                if (!result.found_entry)
                    continue;
                MMDB_entry_data_s data{};
                if (MMDB_get_value(&result.entry, &data, "country_code", nullptr) == MMDB_SUCCESS &&
                    data.has_data)
                    ++found;
            }
            return found;
        },
        v4.size());
    MMDB_close(&db);
    // The four rates in argument order; a format whose file failed to open shows 0.
    std::printf("%.0f %.0f %.0f %.0f\n", qqwry, zx, ours, theirs);
    return 0;
}
