// Runs the IP lookup window's real range lookup over 65,536 addresses (183.62.0.0 to
// 183.62.255.255) answered from an offline location database, and reports how long it took
// and how long opening the database took and how much it grew the resident memory (the
// database reads a private copy of its file).
//   bench_ip_database DATABASE   the database file
//   bench_ip_database fixed      a database of one record for every address, made here: the
//                                lookups then cost next to nothing, so the run measures the
//                                window's own work (checks, appending and painting blocks)
// Prints one line: total_ms open_ms resident_growth_kb file_kb
#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "bench/process_status.h"
#include "ip_data/ip_database.h"
#include "ip_lookup/ip_lookup_window.h"
#include "ipdb_writer.h"
#include "platform/ip_address_box.h"
#include "scripted_desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_ip_database DATABASE|fixed\n");
        return 2;
    }
    QString path = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    if (path == QLatin1String("fixed")) {
        // The same location as most of the real range gives, so the blocks are alike.
        IpdbWriter writer;
        writer.add(0, 0, {"中国", "广东", "广州", "", "", "电信", "CN", "AS"});
        path = dir.filePath(QStringLiteral("fixed.ipdb"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(writer.build().bytes) < 0)
            return 1;
    }

    const long residentBefore = statusKb("VmRSS:");
    QElapsedTimer opening;
    opening.start();
    const IpDatabase database(path);
    database.state(); // the file is read at the first question
    const qint64 openNs = opening.nsecsElapsed();
    const long residentAfter = statusKb("VmRSS:");
    if (database.state() != IpDatabase::State::Ready) {
        std::fprintf(stderr, "bench_ip_database: %s\n", qPrintable(database.problem()));
        return 1;
    }

    ProgramGlobals globals;
    ScriptedDesktop desktop;
    const Settings settings = Settings::defaults();
    ScratchFolder scratch;
    IpLookupWindow window(AppContext{globals, desktop, settings, scratch, &database});
    window.show();
    window.findChild<QRadioButton*>(QStringLiteral("单选框2"))->click();
    window.findChild<IpAddressBox*>(QStringLiteral("IP编辑框2"))->setAddressText("183.62..");
    window.findChild<IpAddressBox*>(QStringLiteral("IP编辑框3"))->setAddressText("183.62.255.255");

    QElapsedTimer clock;
    clock.start();
    window.RunIpQuery();
    const qint64 total = clock.nsecsElapsed();

    const QString results =
        window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"))->toPlainText();
    const qsizetype blocks = results.count(QStringLiteral("官方数据查询结果："));
    if (!desktop.messages.isEmpty() || blocks != 65536) {
        std::fprintf(stderr, "bench_ip_database: %lld of 65536 addresses answered\n",
                     static_cast<long long>(blocks));
        return 1;
    }
    std::printf("%.3f %.3f %ld %lld\n", total / 1e6, openNs / 1e6, residentAfter - residentBefore,
                static_cast<long long>(database.size() / 1024));
    return 0;
}
