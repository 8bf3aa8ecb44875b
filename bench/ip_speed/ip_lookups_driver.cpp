// In-process lookups in the offline database: 1,000,000 random IPv4 addresses, then 1,000,000
// random IPv6 addresses of the global unicast block 2000::/3, each through the database's
// reader as the command line and the window use it.
//   bench_ip_lookups DATABASE
// Prints one line: ipv4_per_second ipv6_per_second
#include "ip_lookup/ip_database.h"
#include "ip_lookup/ipdb_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <random>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_ip_lookups DATABASE\n");
        return 2;
    }
    const IpDatabase database(QString::fromLocal8Bit(argv[1]));
    const IpdbReader* reader = database.reader();
    if (!reader) {
        std::fprintf(stderr, "bench_ip_lookups: %s\n", qPrintable(database.problem()));
        return 1;
    }
    constexpr int kCount = 1000000;
    std::mt19937_64 random(20261213);
    std::vector<uint32_t> v4(kCount);
    for (uint32_t& a : v4)
        a = uint32_t(random());
    std::vector<IpdbReader::Ipv6> v6(kCount);
    for (IpdbReader::Ipv6& a : v6) {
        for (uint8_t& b : a)
            b = uint8_t(random());
        a[0] = uint8_t(0x20 | (a[0] & 0x1f));
    }

    // The found count keeps the lookups from being optimised away, and is checked.
    long found = 0;
    QElapsedTimer clock;
    clock.start();
    for (const uint32_t a : v4)
        found += reader->lookupV4(a).status == IpdbReader::Status::Found;
    const double v4Seconds = clock.nsecsElapsed() / 1e9;
    long foundV6 = 0;
    clock.restart();
    for (const IpdbReader::Ipv6& a : v6)
        foundV6 += reader->lookupV6(a).status == IpdbReader::Status::Found;
    const double v6Seconds = clock.nsecsElapsed() / 1e9;
    if (found < kCount / 2) {
        std::fprintf(stderr, "bench_ip_lookups: only %ld of %d IPv4 addresses found\n", found,
                     kCount);
        return 1;
    }
    std::printf("%.0f %.0f %ld\n", kCount / v4Seconds, kCount / v6Seconds, foundV6);
    return 0;
}
