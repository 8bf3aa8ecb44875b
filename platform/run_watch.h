#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class Desktop;
class QWidget;

// Watches one batch run of a window for the desktop: its progress on the program's task bar
// entry while it runs, and, when a run of more than ten seconds ends while the window is not
// the active one (the person went to do something else), a desktop notification saying so with
// 打开文件夹, which opens the folder through the desktop. ZORVELTA_LONG_RUN_SECONDS sets the ten.
class RunWatch {
public:
    RunWatch(QWidget* window, Desktop& desktop);
    ~RunWatch(); // the task bar entry as it was
    RunWatch(const RunWatch&) = delete;
    RunWatch& operator=(const RunWatch&) = delete;

    void progress(int done, int total);
    // The run ended with this closing text; its outputs are in folder.
    void finished(const QString& text, const QString& folder);

private:
    QPointer<QWidget> window_;
    Desktop& desktop_;
    QElapsedTimer clock_;
};
