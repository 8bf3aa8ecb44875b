// Runs the IP lookup window's real range lookup against a local location server and reports
// how long it took: the whole run, and the time per address over 256 addresses near its start
// and over the last 256, from the moments the results reach the result box. Each of the two
// is the median of its 256 steps, so that a moment's load on a shared machine does not decide
// it; the early stretch leaves out the first address, which pays for the connection.
//   bench_ip_range PORT COUNT   (COUNT: a multiple of 256 up to 65536)
// Prints one line: total_ms early_us late_us rss_start_kb rss_end_kb (the two per-address
// times only when COUNT is 512 or more, else 0).
#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "ip_lookup/ip_lookup_window.h"
#include "platform/ip_address_box.h"
#include "scripted_desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The median of the 256 steps between the times from index `from` on, in nanoseconds.
double medianStep(const std::vector<qint64>& times, size_t from) {
    std::vector<qint64> steps;
    for (size_t i = from; i < from + 256; ++i)
        steps.push_back(times[i + 1] - times[i]);
    std::sort(steps.begin(), steps.end());
    return (steps[127] + steps[128]) / 2.0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_ip_range PORT COUNT\n");
        return 2;
    }
    const int port = QByteArray(argv[1]).toInt();
    const int count = QByteArray(argv[2]).toInt();
    if (port <= 0 || count < 256 || count > 65536 || count % 256 != 0) {
        std::fprintf(stderr, "bench_ip_range: bad port or count\n");
        return 2;
    }

    ProgramGlobals globals;
    ScriptedDesktop desktop;
    Settings settings = Settings::defaults();
    ScratchFolder scratch;
    settings.ipLocationHost = QStringLiteral("http://127.0.0.1:%1").arg(port);
    IpLookupWindow window(AppContext{globals, desktop, settings, scratch});
    window.show();
    window.findChild<QRadioButton*>(QStringLiteral("单选框2"))->click();
    // 1.2.X.0 to 1.2.Y.255: count addresses, the last octet fastest.
    const QString third = QString::number(count / 256 - 1);
    window.findChild<IpAddressBox*>(QStringLiteral("IP编辑框2"))->setAddressText("1.2.0.");
    window.findChild<IpAddressBox*>(QStringLiteral("IP编辑框3"))
        ->setAddressText("1.2." + third + ".255");

    // Each address adds its result to the box in one edit; clearing the box at the start
    // shows as edits of at most one character.
    auto* results = window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
    std::vector<qint64> blockTimes;
    blockTimes.reserve(size_t(count));
    QElapsedTimer clock;
    QObject::connect(results->document(), &QTextDocument::contentsChange,
                     [&](int, int removed, int added) {
                         if (added - removed > 1)
                             blockTimes.push_back(clock.nsecsElapsed());
                     });

    const long rssStart = residentKb();
    clock.start();
    window.RunIpQuery();
    const qint64 total = clock.nsecsElapsed();
    const long rssEnd = residentKb();

    if (!desktop.messages.isEmpty() || blockTimes.size() != size_t(count)) {
        std::fprintf(
            stderr, "bench_ip_range: %zu of %d addresses answered; %s\n", blockTimes.size(), count,
            desktop.messages.isEmpty() ? "no message" : qPrintable(desktop.messages.first().text));
        return 1;
    }
    double first = 0;
    double last = 0;
    if (count >= 512) {
        first = medianStep(blockTimes, 0) / 1e3;
        last = medianStep(blockTimes, size_t(count) - 257) / 1e3;
    }
    std::printf("%.3f %.3f %.3f %ld %ld\n", total / 1e6, first, last, rssStart, rssEnd);
    return 0;
}
