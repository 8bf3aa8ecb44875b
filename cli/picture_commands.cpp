#include "cli/picture_commands.h"

#include "app/scratch_folder.h"
#include "cli/command_run.h"
#include "cli/console.h"
#include "cli/resize_command.h"
#include "cli/watermark_command.h"

#include <QGuiApplication>

int PictureCommands::run(int argc, char** argv) {
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (command != QLatin1String("resize") && command != QLatin1String("watermark")) {
        Console().err(
            QStringLiteral("zorvelta：这里只运行 resize 与 watermark（见 zorvelta help）\n"));
        return 2;
    }
    CommandRun commandRun;
    // Pictures are drawn in memory only: no display is needed or asked for.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zorvelta"));
    Console console;
    ScratchFolder scratch;
    const QStringList words = CommandRun::words();
    const bool help = words.contains(QLatin1String("--help"));
    if (command == QLatin1String("resize")) {
        if (help) {
            console.out(ResizeCommand::help());
            return 0;
        }
        ResizeCommand resize(console, scratch);
        return commandRun.run(resize, words);
    }
    if (help) {
        console.out(WatermarkCommand::help());
        return 0;
    }
    WatermarkCommand watermark(console);
    return commandRun.run(watermark, words);
}
