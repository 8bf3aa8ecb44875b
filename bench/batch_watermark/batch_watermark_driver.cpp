// Runs the composer's batch watermark the way a person does: the real WatermarkWindow on the
// offscreen platform, a background and a watermark loaded, the watermark dragged to the
// background's bottom right corner, 批量加水印 clicked, the pictures and the folder answered by a
// scripted desktop.
//
//   bench_batch_watermark BACKGROUND MARK MARGIN TARGET PICTURE...
//
// Prints "seconds <s>" (the time the batch took) and "peak_kb <kB>" on stdout. Exits 1 when
// the run did not end with "处理完成" and no failure.
#include "app/app_context.h"
#include "batch/batch_memory.h"
#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "bench/process_status.h"
#include "platform/animation_canvas.h"
#include "scripted_desktop.h"
#include "watermark/watermark_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPushButton>

#include <cstdio>

int main(int argc, char** argv) {
    // As the program does at start-up.
    BatchMemory::tuneAllocator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 5) {
        std::fprintf(stderr,
                     "usage: bench_batch_watermark BACKGROUND MARK MARGIN TARGET PICTURE...\n");
        return 2;
    }
    const QString background = args[0], mark = args[1], target = args[3];
    const int margin = args[2].toInt();
    const QStringList pictures = args.mid(4);

    ScriptedDesktop desktop;
    ProgramGlobals globals;
    const Settings settings = Settings::defaults();
    ScratchFolder scratch;
    WatermarkWindow window(AppContext{globals, desktop, settings, scratch});
    window.show();
    window.LoadBackground(background);
    window.loadWatermark(mark);
    // Where a drag to the bottom right corner leaves it, at full scale.
    const QSize backgroundSize = QImageReader(background).size();
    const QSize markSize = QImageReader(mark).size();
    globals.gMovedX = backgroundSize.width() - markSize.width() - margin;
    globals.gMovedY = backgroundSize.height() - markSize.height() - margin;
    window.ApplyScale();

    desktop.answerFileDialog(pictures);
    desktop.answerFolder(target);
    QElapsedTimer clock;
    clock.start();
    window.runBatchWatermark();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("seconds %.3f\npeak_kb %ld\n", seconds, peakResidentKb());

    const QString said = desktop.messages.isEmpty() ? QString() : desktop.messages.last().text;
    if (!said.startsWith(QStringLiteral("处理完成：")) || said.contains(QLatin1Char('\n'))) {
        std::fprintf(stderr, "the run ended with: %s\n", qPrintable(said));
        return 1;
    }
    return 0;
}
