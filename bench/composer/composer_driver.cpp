// Drives the composer the way a person does: the real WatermarkWindow on the offscreen
// platform, pictures chosen through a scripted desktop, the real handlers called. So what is
// timed is the program's own code path.
//
//   bench_composer drag BACKGROUND WATERMARK SCALE STEPS
//     Loads both pictures, sets the scale, presses the watermark and moves the pointer STEPS
//     times. Prints "step_us <median microseconds of one TrackDrag, the paint it causes
//     included>" and "paints <canvas paints per step>".
//   bench_composer export BACKGROUND WATERMARK X Y TARGET
//     Loads both pictures, drags the watermark to (X, Y) and saves the composition as
//     TARGET.bmp. Prints "load_ms" (both pictures), "export_ms" (the save handler, the
//     dialog's answer aside) and "export_peak_kb" (peak resident memory while it ran).
//
// Exits 1 when the composer reported a problem.
#include "app/app_context.h"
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
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Starts a new peak of resident memory from the current resident size.
void resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Composer {
    ProgramGlobals globals;
    ScriptedDesktop desktop;
    Settings settings = Settings::defaults();
    ScratchFolder scratch;
    WatermarkWindow window{AppContext{globals, desktop, settings, scratch}};

    bool click(const char* button, const QString& file) {
        desktop.answerFileDialog({file});
        window.findChild<QPushButton*>(QString::fromUtf8(button))->click();
        if (desktop.messages.isEmpty())
            return true;
        std::fprintf(stderr, "the composer said: %s\n", qPrintable(desktop.messages.last().text));
        return false;
    }
    QPoint watermarkPosition() const {
        const auto* canvas = window.findChild<AnimationCanvas*>(QStringLiteral("显示动画框"));
        return {canvas->GetObjectLeft(globals.gWatermarkObject),
                canvas->GetObjectTop(globals.gWatermarkObject)};
    }
};

int drag(const QStringList& args) {
    Composer composer;
    composer.window.show();
    if (!QTest::qWaitForWindowExposed(&composer.window))
        return 1;
    if (!composer.click("载入背景图", args[0]) || !composer.click("载入水印", args[1]))
        return 1;
    composer.window.findChild<QSlider*>(QStringLiteral("滑块条2"))->setValue(args[2].toInt());
    QCoreApplication::processEvents();

    PaintCounter counter;
    composer.window.findChild<AnimationCanvas*>(QStringLiteral("显示动画框"))
        ->installEventFilter(&counter);
    const int steps = args[3].toInt();
    std::vector<qint64> times;
    times.reserve(size_t(steps));
    composer.window.BeginDrag(composer.globals.gWatermarkObject);
    composer.window.TrackDrag(100, 100, 0); // takes the origin
    QElapsedTimer clock;
    for (int i = 1; i <= steps; ++i) {
        // Back and forth over the visible part of the canvas, a few pixels a step.
        const int travel = 3 * (i % 100 < 50 ? i % 100 : 100 - i % 100);
        clock.start();
        composer.window.TrackDrag(100 + travel, 100 + travel / 2, 0);
        times.push_back(clock.nsecsElapsed());
    }
    composer.window.EndDrag(composer.globals.gWatermarkObject, 0);
    std::sort(times.begin(), times.end());
    std::printf("step_us %.1f\npaints %.2f\n", times[times.size() / 2] / 1000.0,
                double(counter.paints) / steps);
    return 0;
}

int exportPicture(const QStringList& args) {
    Composer composer;
    composer.window.show();
    if (!QTest::qWaitForWindowExposed(&composer.window))
        return 1;
    QElapsedTimer clock;
    clock.start();
    if (!composer.click("载入背景图", args[0]) || !composer.click("载入水印", args[1]))
        return 1;
    const double loadMs = clock.nsecsElapsed() / 1e6;
    composer.window.BeginDrag(composer.globals.gWatermarkObject);
    composer.window.TrackDrag(0, 0, 0);
    composer.window.TrackDrag(args[2].toInt(), args[3].toInt(), 0);
    composer.window.EndDrag(composer.globals.gWatermarkObject, 0);
    if (composer.watermarkPosition() != QPoint(args[2].toInt(), args[3].toInt())) {
        std::fprintf(stderr, "the watermark did not reach %s,%s\n", qPrintable(args[2]),
                     qPrintable(args[3]));
        return 1;
    }
    QCoreApplication::processEvents();

    composer.desktop.answerFileDialog({args[4]}, 0);
    auto* save = composer.window.findChild<QPushButton*>(QStringLiteral("保存图片"));
    resetPeakResident();
    clock.start();
    save->click();
    const double exportMs = clock.nsecsElapsed() / 1e6;
    const long peakKb = statusKb("VmHWM:");
    const QString said =
        composer.desktop.messages.isEmpty() ? QString() : composer.desktop.messages.last().text;
    if (!said.endsWith(QStringLiteral("保持成功"))) {
        std::fprintf(stderr, "the export ended with: %s\n", qPrintable(said));
        return 1;
    }
    std::printf("load_ms %.1f\nexport_ms %.1f\nexport_peak_kb %ld\n", loadMs, exportMs, peakKb);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 5 && args[0] == QLatin1String("drag"))
        return drag(args.mid(1));
    if (args.size() == 6 && args[0] == QLatin1String("export"))
        return exportPicture(args.mid(1));
    std::fprintf(stderr, "usage: bench_composer drag BACKGROUND WATERMARK SCALE STEPS\n"
                         "       bench_composer export BACKGROUND WATERMARK X Y TARGET\n");
    return 2;
}
