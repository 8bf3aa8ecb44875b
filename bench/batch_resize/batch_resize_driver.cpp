// Runs the resize window's batch over a folder the way a person does: the real ResizeWindow
// on the offscreen platform, its boxes filled, RunBatchResize called, the closing message
// read from a scripted desktop. So what is timed is the program's own code path.
//
//   bench_batch_resize SOURCE TARGET [WIDTH HEIGHT STRIP] [--list FILE]
//
// Prints "seconds <s>" (the time RunBatchResize took), "cpu_seconds <s>" (the processor time
// it took, every thread counted) and "peak_kb <kB>" (peak resident memory of the process) on
// stdout; with --list, writes the collected pictures to FILE, one
// path a line in output number order. Exits 1 when the run did not end with "处理完成" and no
// failure.
#include "app/app_context.h"
#include "batch/batch_memory.h"
#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "bench/process_status.h"
#include "resizer/resize_window.h"
#include "scripted_desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTextStream>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Processor time of the whole process so far (every thread), in seconds.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char** argv) {
    // As the program does at start-up.
    BatchMemory::tuneAllocator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QStringList args = app.arguments().mid(1);
    QString listFile;
    if (const qsizetype at = args.indexOf(QStringLiteral("--list"));
        at >= 0 && at + 1 < args.size()) {
        listFile = args[at + 1];
        args.remove(at, 2);
    }
    if (args.size() != 2 && args.size() != 5) {
        std::fprintf(stderr, "usage: bench_batch_resize SOURCE TARGET [WIDTH HEIGHT STRIP] "
                             "[--list FILE]\n");
        return 2;
    }
    const QStringList sizes =
        args.size() == 5
            ? args.mid(2, 3)
            : QStringList{QStringLiteral("670"), QStringLiteral("990"), QStringLiteral("40")};

    ScriptedDesktop desktop;
    ProgramGlobals globals;
    const Settings settings = Settings::defaults();
    ScratchFolder scratch;
    ResizeWindow window(AppContext{globals, desktop, settings, scratch});
    const char* boxes[] = {"编辑框1", "编辑框2", "编辑框5", "编辑框3", "编辑框4"};
    const QStringList texts = sizes + QStringList{args[0], args[1]};
    for (int i = 0; i < 5; ++i) {
        auto* box = window.findChild<QLineEdit*>(QString::fromUtf8(boxes[i]));
        if (!box) {
            std::fprintf(stderr, "no box %s in the resize window\n", boxes[i]);
            return 2;
        }
        box->setText(texts[i]);
    }
    window.show();

    const double processorBefore = processorSeconds();
    QElapsedTimer clock;
    clock.start();
    window.RunBatchResize();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double processor = processorSeconds() - processorBefore;

    std::printf("seconds %.3f\ncpu_seconds %.3f\npeak_kb %ld\n", seconds, processor,
                peakResidentKb());
    if (!listFile.isEmpty()) {
        QFile list(listFile);
        if (list.open(QIODevice::WriteOnly | QIODevice::Truncate))
            QTextStream(&list) << globals.gPictureFiles.join(QLatin1Char('\n')) << '\n';
    }
    const QString said = desktop.messages.isEmpty() ? QString() : desktop.messages.last().text;
    if (!said.startsWith(QStringLiteral("处理完成：")) || said.contains(QLatin1Char('\n'))) {
        std::fprintf(stderr, "the run ended with: %s\n", qPrintable(said));
        return 1;
    }
    return 0;
}
