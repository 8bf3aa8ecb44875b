/*
 * Runs one session: empties the picture list, shows the window the loader builds and runs a local
 * event loop until that window gets a Close event. ExitRoutine's destructor releases the list when
 * runProgram returns or when a step throws.
 */
#include "app/program.h"

#include "app/program_globals.h"

#include <QEvent>
#include <QEventLoop>

namespace {

// Ends the message loop once the start window has been closed.
class CloseWatcher : public QObject {
public:
    explicit CloseWatcher(QEventLoop& loop) : loop_(loop) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Quitting is queued, so the loop ends after this close event has been handled rather than
        // inside the filter.
        if (event->type() == QEvent::Close)
            QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& loop_;
};

// Runs the exit routine however the loop is left.
struct ExitRoutine {
    ProgramGlobals& globals;
    ~ExitRoutine() { ReleasePictureFiles(globals); }
};

} // namespace

int runProgram(AppContext context, const StartWindowLoader& loadStartWindow) {
    context.globals.gPictureFiles = QStringList();
    ExitRoutine exitRoutine{context.globals};

    std::unique_ptr<QWidget> startWindow = loadStartWindow(context);
    QEventLoop loop;
    CloseWatcher watcher(loop);
    startWindow->installEventFilter(&watcher);
    startWindow->show();
    loop.exec();
    startWindow->removeEventFilter(&watcher);
    return 0;
}
