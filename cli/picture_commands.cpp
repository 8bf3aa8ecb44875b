#include "cli/picture_commands.h"

#include "app/scratch_folder.h"
#include "cli/command_run.h"
#include "cli/console.h"
#include "cli/quick_resize_command.h"
#include "cli/resize_command.h"
#include "cli/watermark_command.h"

#include <QGuiApplication>
#include <memory>

namespace {

// Text is drawn only by a text mark, a frame or a preset that may hold either; every other
// resize does without the display layer's start (a platform plugin and the font
// configuration), which costs more than the whole of a small picture's work.
bool drawsText(const QString& command, const QStringList& words) {
    // The quick resize only starts a resize of its own and waits for it.
    if (command == QLatin1String("quick-resize"))
        return false;
    if (command != QLatin1String("resize"))
        return true;
    for (const QString& word : words) {
        if (word == QLatin1String("--"))
            break;
        const QString name = word.section(QLatin1Char('='), 0, 0);
        for (const char* option : {"--text", "--frame", "--frame-text", "--font", "--preset"})
            if (name == QLatin1String(option))
                return true;
    }
    return false;
}

} // namespace

int PictureCommands::run(int argc, char** argv) {
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (command != QLatin1String("resize") && command != QLatin1String("watermark") &&
        command != QLatin1String("quick-resize")) {
        Console().err(QStringLiteral(
            "zorvelta：这里只运行 resize、watermark 与 quick-resize（见 zorvelta help）\n"));
        return 2;
    }
    CommandRun commandRun;
    QStringList words;
    for (int i = 2; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    // Pictures are drawn in memory only: no display is needed or asked for.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (drawsText(command, words))
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zorvelta"));
    Console console;
    ScratchFolder scratch;
    words = CommandRun::words();
    const bool help = words.contains(QLatin1String("--help"));
    if (command == QLatin1String("resize")) {
        if (help) {
            console.out(ResizeCommand::help());
            return 0;
        }
        ResizeCommand resize(console, scratch);
        return commandRun.run(resize, words);
    }
    if (command == QLatin1String("quick-resize")) {
        if (help) {
            console.out(QuickResizeCommand::help());
            return 0;
        }
        QuickResizeCommand quick(console);
        return commandRun.run(quick, words);
    }
    if (help) {
        console.out(WatermarkCommand::help());
        return 0;
    }
    WatermarkCommand watermark(console);
    return commandRun.run(watermark, words);
}
