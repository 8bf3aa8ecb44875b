// In-process lookups in the offline database: 1,000,000 random IPv4 addresses, then 1,000,000
// random IPv6 addresses of the global unicast block 2000::/3, each answered with its columns
// (location, carrier...) as the command line and the windows get them (DatabaseAnswers).
// Beside them, in the same run, the IPv4 lookups as they were made before answers were kept
// by record: each walk reading its record afresh (IpdbReader::lookupV4).
//   bench_ip_lookups DATABASE
// And the IPv4 answers again with 1,000 corrections (random /24 networks) over the database.
// Prints one line: ipv4_per_second ipv6_per_second ipv6_found ipv4_reading_per_second
// location_bytes ipv4_corrected_per_second
#include "ip_data/answer_rows.h"
#include "ip_data/ip_database.h"
#include "ip_data/ipdb_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <random>
#include <string>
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
    std::vector<IpAddress> v4(kCount);
    for (IpAddress& a : v4)
        a = IpAddress::fromV4(uint32_t(random()));
    std::vector<IpAddress> v6(kCount);
    for (IpAddress& a : v6) {
        Ipv6Bytes bytes;
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        bytes[0] = uint8_t(0x20 | (bytes[0] & 0x1f));
        a = IpAddress::fromV6(bytes);
    }

    // The answers found and the bytes of their locations keep the lookups from being
    // optimised away, and are checked.
    DatabaseAnswers answers(*reader);
    long found = 0;
    size_t bytes = 0;
    QElapsedTimer clock;
    clock.start();
    for (const IpAddress& a : v4) {
        const DatabaseAnswers::Answer answer = answers.lookup(a);
        found += answer.columns && !answer.columns->location.empty();
        bytes += answer.columns ? answer.columns->location.size() : 0;
    }
    const double v4Seconds = clock.nsecsElapsed() / 1e9;
    long foundV6 = 0;
    clock.restart();
    for (const IpAddress& a : v6) {
        const DatabaseAnswers::Answer answer = answers.lookup(a);
        foundV6 += answer.columns && !answer.columns->location.empty();
    }
    const double v6Seconds = clock.nsecsElapsed() / 1e9;
    long read = 0;
    clock.restart();
    for (const IpAddress& a : v4)
        read += reader->lookupV4(a.v4()).status == IpdbReader::Status::Found;
    const double readSeconds = clock.nsecsElapsed() / 1e9;
    std::string table;
    for (int i = 0; i < 1000; ++i)
        table += ipText(IpAddress::fromV4(uint32_t(random()) & ~0xffu)) + "/24\t更正\n";
    const IpCorrections corrections = IpCorrections::parse(table);
    DatabaseAnswers corrected(*reader, &corrections);
    long correctedFound = 0;
    clock.restart();
    for (const IpAddress& a : v4) {
        const DatabaseAnswers::Answer answer = corrected.lookup(a);
        correctedFound += answer.columns && !answer.columns->location.empty();
    }
    const double correctedSeconds = clock.nsecsElapsed() / 1e9;
    if (found < kCount / 2 || read < found || correctedFound < found) {
        std::fprintf(stderr, "bench_ip_lookups: only %ld of %d IPv4 addresses found (%ld read)\n",
                     found, kCount, read);
        return 1;
    }
    std::printf("%.0f %.0f %ld %.0f %zu %.0f\n", kCount / v4Seconds, kCount / v6Seconds, foundV6,
                kCount / readSeconds, bytes, kCount / correctedSeconds);
    return 0;
}
