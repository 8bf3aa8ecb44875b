#include "platform/run_watch.h"

#include "app/desktop.h"
#include "app/done_notice.h"
#include "app/launcher_progress.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

qint64 longRunMs() {
    bool given = false;
    const int seconds = qEnvironmentVariableIntValue("ZORVELTA_LONG_RUN_SECONDS", &given);
    return (given && seconds >= 0 ? seconds : 10) * qint64(1000);
}

} // namespace

RunWatch::RunWatch(QWidget* window, Desktop& desktop) : window_(window), desktop_(desktop) {
    clock_.start();
    LauncherProgress::show(0, 0);
}

RunWatch::~RunWatch() {
    LauncherProgress::hide();
}

void RunWatch::progress(int done, int total) {
    LauncherProgress::show(done, total);
}

void RunWatch::finished(const QString& text, const QString& folder) {
    LauncherProgress::hide();
    if (clock_.elapsed() <= longRunMs() || !window_ || window_->isActiveWindow())
        return;
    // The first line says what was done and how many; the details are in the window's box.
    const QString summary = text.section(QLatin1Char('\n'), 0, 0);
    // Kept by the application: the action may come after the window has closed.
    Desktop& desktop = desktop_;
    auto* notice =
        new DoneNotice([&desktop](const QString& shown) { desktop.openFile(shown); }, qApp);
    QObject::connect(notice, &DoneNotice::settled, notice, &QObject::deleteLater);
    if (!notice->send(window_->windowTitle(), summary, folder))
        notice->deleteLater();
}
