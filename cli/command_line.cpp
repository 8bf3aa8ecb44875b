#include "cli/command_line.h"

#include "app/scratch_folder.h"
#include "app/window_request.h"
#include "batch/batch_memory.h"
#include "cli/console.h"
#include "cli/integrate_command.h"
#include "cli/interrupt_watch.h"
#include "cli/ip_command.h"
#include "cli/quick_resize_command.h"
#include "cli/resize_command.h"
#include "cli/watermark_command.h"

#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <functional>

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

// Qt's own notes (a runtime folder it had to guess, a font it fell back from) are no concern of
// a script reading standard error; only errors get through.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg)
        return;
    Q_UNUSED(context);
    const QByteArray bytes = message.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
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
    const QString first = QString::fromLocal8Bit(argv[1]);
    if (first.startsWith(QLatin1Char('-')))
        return answerOption(first);
    // Before any thread exists.
    BatchMemory::tuneAllocator();
    // Pictures are drawn in memory only: no display is needed or asked for.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    // Ctrl+C is taken before any thread starts, so every thread made later leaves it to us.
    std::function<void()> interrupt;
    const InterruptWatch watch([&interrupt] {
        if (interrupt)
            interrupt();
    });
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zorvelta"));

    Console console;
    ScratchFolder scratch;
    QStringList words = QCoreApplication::arguments().mid(1);
    const QString command = words.takeFirst();
    const bool help = words.contains(QLatin1String("--help"));
    const auto showHelp = [&console](const QString& text) {
        console.out(text);
        return 0;
    };
    // Ctrl+C asks the job to stop after the work under way.
    const auto runJob = [&interrupt, &words](auto& job) {
        interrupt = [&job] { job.stop(); };
        const int code = job.run(words);
        interrupt = {};
        return code;
    };
    if (command == QLatin1String("resize")) {
        if (help)
            return showHelp(ResizeCommand::help());
        ResizeCommand resize(console, scratch);
        return runJob(resize);
    }
    if (command == QLatin1String("watermark")) {
        if (help)
            return showHelp(WatermarkCommand::help());
        WatermarkCommand watermark(console);
        return runJob(watermark);
    }
    if (command == QLatin1String("ip")) {
        if (help)
            return showHelp(IpCommand::help());
        IpCommand ip(console);
        return runJob(ip);
    }
    if (command == QLatin1String("quick-resize")) {
        if (help)
            return showHelp(QuickResizeCommand::help());
        QuickResizeCommand quick(console);
        return runJob(quick);
    }
    if (command == QLatin1String("integrate")) {
        if (help)
            return showHelp(IntegrateCommand::help());
        return IntegrateCommand(console).run(words);
    }
    if (command == QLatin1String("help"))
        return showHelp(usage());
    console.err(
        QStringLiteral("zorvelta：未知命令“%1”（命令有 resize、ip、watermark、quick-resize、"
                       "integrate；见 zorvelta help）\n")
            .arg(command));
    return 2;
}
