/*
 * Tells command-line runs from window starts and carries them out. Options before any command word
 * are answered without any Qt object, and the picture commands go to a separate program. Only ip
 * and integrate build a QCoreApplication here. noDisplay() and refuseWindows() serve a window
 * start when no display can be reached.
 */
#include "cli/command_line.h"

#include "app/sibling_program.h"
#include "app/window_start.h"
#include "cli/command_run.h"
#include "cli/console.h"
#include "cli/integrate_command.h"
#include "cli/ip_command.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString usage() {
    return QStringLiteral("用法：zorvelta [命令 参数…]\n"
                          "不带命令时打开窗口；zorvelta 图片… 用加水印窗口打开图片，\n"
                          "zorvelta 文件夹 用图片处理窗口打开文件夹；--resizer [文件夹]、\n"
                          "--composer [图片…]、--ip [地址] 直接打开那个窗口。命令：\n"
                          "  resize     批量缩放图片\n"
                          "  ip         查询 IP 地址\n"
                          "  watermark  批量加水印\n"
                          "  quick-resize  按缩放预设快速缩放（文件管理器的右键菜单用）\n"
                          "  integrate  加到 Nautilus 和 Thunar 的右键菜单，或从中去掉\n"
                          "  help       显示本说明\n"
                          "每个命令的说明：zorvelta 命令 --help\n"
                          "选项：-h, --help 显示本说明；--version 显示版本\n");
}

// Answers an option given before any command word, which needs no Qt at all: Qt would take
// some of them (-platform, -style) for its own and open a window.
int answerOption(const QString& option) {
    // --help, -h and --version exit with 0; any other word beginning with a dash gets the error
    // and exit code 2.
    const Console console;
    if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
        console.out(usage());
        return 0;
    }
    if (option == QLatin1String("--version")) {
        console.out(QStringLiteral("zorvelta " ZORVELTA_VERSION "\n"));
        return 0;
    }
    console.err(QStringLiteral("zorvelta：未知选项“%1”（选项只有 --help、-h、--version；"
                               "命令见 zorvelta help）\n")
                    .arg(option));
    return 2;
}

} // namespace

bool CommandLine::wanted(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Paths and the tool options open the windows.
    return !isWindowRequest(arguments);
}

bool CommandLine::noDisplay() {
    // Qt takes the display from these; a platform chosen by name (offscreen, vnc, a kiosk's
    // eglfs) needs neither.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // An unset platform, or one beginning with xcb or wayland (for example "wayland-egl"), depends
    // on the display variables; any other name, such as "offscreen", counts as having a display.
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return false;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int CommandLine::refuseWindows() {
    Console().err(QStringLiteral(
        "zorvelta：没有可用的显示，无法打开窗口（DISPLAY 与 WAYLAND_DISPLAY 都未设置）。\n"
        "不用窗口的命令照样可用：resize、ip、watermark，说明见 zorvelta help。\n"));
    return 2;
}

int CommandLine::run(int argc, char** argv) {
    // Reads argv[1] without checking, so this is only called with at least one argument.
    const QString first = QString::fromLocal8Bit(argv[1]);
    if (first.startsWith(QLatin1Char('-')))
        return answerOption(first);
    // The picture commands run in the part that holds the picture libraries.
    if (first == QLatin1String("resize") || first == QLatin1String("watermark") ||
        first == QLatin1String("quick-resize"))
        return runSibling(kPicturesProgram, argv);
    if (first == QLatin1String("help")) {
        Console().out(usage());
        return 0;
    }
    if (first != QLatin1String("ip") && first != QLatin1String("integrate")) {
        Console().err(QStringLiteral("zorvelta：未知命令“%1”（命令有 resize、ip、watermark、"
                                     "quick-resize、integrate；见 zorvelta help）\n")
                          .arg(first));
        return 2;
    }
    // CommandRun must exist before the application object: it blocks the interrupt signals and
    // starts its watch thread, and threads made later inherit that signal mask.
    CommandRun commandRun;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zorvelta"));
    Console console;
    const QStringList words = CommandRun::words();
    const bool integrate = first == QLatin1String("integrate");
    // --help anywhere among the words, even after other options, answers with the help and runs
    // nothing.
    if (words.contains(QLatin1String("--help"))) {
        console.out(integrate ? IntegrateCommand::help() : IpCommand::help());
        return 0;
    }
    // integrate runs outside commandRun.run, so an interrupt during it finds no job to stop.
    if (integrate)
        return IntegrateCommand(console).run(words);
    IpCommand ip(console);
    return commandRun.run(ip, words);
}
