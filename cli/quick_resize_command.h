#pragma once

#include "cli/console.h"

#include <QProcess>
#include <QStringList>

#include <functional>

// zorvelta quick-resize PRESET PATH…: a file manager's quick entry. Resizes the chosen pictures
// (or the pictures of a chosen folder) with one of the resizer's presets, with no window, into
// a new folder beside them named after the preset (never over the originals), and says how it
// went in a desktop notification that offers 打开文件夹.
class QuickResizeCommand {
public:
    static QString help();
    // The arguments of the program that run the resize itself.
    using ResizeWords = std::function<QStringList(const QString& preset, const QString& folder,
                                                  const QStringList& paths)>;
    // zorvelta resize --preset PRESET (names kept, every format, nothing replaced) PATH… FOLDER
    static QStringList presetWords(const QString& preset, const QString& folder,
                                   const QStringList& paths);

    // program: the zorvelta that runs the resize (this one unless told).
    explicit QuickResizeCommand(Console& console, ResizeWords resizeWords = presetWords,
                                QString program = {});
    // 0 when every picture was resized, 1 when some was not or the run was stopped, 2 for bad
    // usage.
    int run(const QStringList& words);
    // Ends the resize after the pictures under way.
    void stop();

private:
    struct Outcome {
        bool started = false;
        int exitCode = 1;
        QString messages; // its standard error
    };
    // Runs zorvelta with these arguments and waits for it.
    Outcome runResize(const QStringList& arguments);
    // Says the result; waits (a while) for the person to choose 打开文件夹.
    void notify(const QString& summary, const QString& body, const QString& folder);

    Console& console_;
    ResizeWords resizeWords_;
    QString program_;
    QProcess resize_;
    bool stopped_ = false;
};
