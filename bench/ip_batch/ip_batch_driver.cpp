// The batch lookup window filled with 100,000 pasted addresses (90,000 IPv4 and 10,000 IPv6,
// one a line with a log's words around them, a tenth of them repeats) answered from the
// offline database, next to finding and looking up the same addresses in one plain loop with
// no window. While the window fills, a zero-interval timer beats on every turn of the event
// loop: the longest time between two beats is the longest the window could not answer.
//   bench_ip_batch DATABASE
// Prints one line: window_ms bare_ms longest_pause_ms rows
#include "ip_data/address_finder.h"
#include "ip_data/answer_rows.h"
#include "ip_lookup/ip_batch_table.h"
#include "ip_lookup/ip_batch_window.h"
#include "ip_data/ip_database.h"
#include "scripted_desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {

QByteArray logText() {
    QByteArray text;
    uint64_t state = 0x2545F4914F6CDD1Dull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::vector<QByteArray> written;
    for (int i = 0; i < 100000; ++i) {
        const uint64_t r = next();
        QByteArray address;
        if (i % 10 == 9) // a repeat of the address nine lines up
            address = written[size_t(i - 9)];
        else if (i % 10 == 4)
            address = "[2400:" + QByteArray::number(uint(r >> 48) & 0xffff, 16) +
                      "::" + QByteArray::number(uint(r) & 0xffff, 16) + "]:443";
        else
            address = QByteArray::number(uint(r >> 24) & 0xff) + '.' +
                      QByteArray::number(uint(r >> 16) & 0xff) + '.' +
                      QByteArray::number(uint(r >> 8) & 0xff) + '.' +
                      QByteArray::number(uint(r) & 0xff) + ':' +
                      QByteArray::number(uint(r >> 32) & 0x7fff);
        written.push_back(address);
        text += "2026-12-13 10:00:00 GET /index.html from " + address + " 200\n";
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_ip_batch DATABASE\n");
        return 2;
    }
    const IpDatabase database(QString::fromLocal8Bit(argv[1]));
    if (database.state() != IpDatabase::State::Ready) {
        std::fprintf(stderr, "bench_ip_batch: %s\n", qPrintable(database.problem()));
        return 1;
    }
    const QByteArray text = logText();

    // The plain loop: every address found and looked up, nothing kept but a count.
    QElapsedTimer bareClock;
    bareClock.start();
    DatabaseAnswers answers(*database.reader());
    long found = 0;
    findAddresses(std::string_view(text.constData(), size_t(text.size())),
                  [&](const FoundAddress& address) {
                      const DatabaseAnswers::Answer answer = answers.lookup(address.address);
                      found += answer.columns != nullptr;
                  });
    const qint64 bareNs = bareClock.nsecsElapsed();

    ScriptedDesktop desktop;
    IpBatchWindow window(desktop, *database.reader());
    window.show();
    window.findChild<QPlainTextEdit*>(QStringLiteral("粘贴框"))
        ->setPlainText(QString::fromUtf8(text));
    app.processEvents();

    QElapsedTimer beatClock;
    qint64 lastBeat = 0;
    qint64 longestPause = 0;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = beatClock.nsecsElapsed();
        longestPause = std::max(longestPause, now - lastBeat);
        lastBeat = now;
    });
    QEventLoop loop;
    QObject::connect(&window, &IpBatchWindow::runEnded, &loop, &QEventLoop::quit);

    QElapsedTimer clock;
    clock.start();
    beatClock.start();
    beat.start();
    window.lookUpPastedText();
    loop.exec();
    const qint64 windowNs = clock.nsecsElapsed();
    beat.stop();

    const int rows = window.table().addresses();
    if (window.table().occurrences() != 100000 || found != 100000) {
        std::fprintf(stderr,
                     "bench_ip_batch: %lld of 100000 addresses in the table, %ld looked up\n",
                     static_cast<long long>(window.table().occurrences()), found);
        return 1;
    }
    std::printf("%.3f %.3f %.3f %d\n", windowNs / 1e6, bareNs / 1e6, longestPause / 1e6, rows);
    return 0;
}
