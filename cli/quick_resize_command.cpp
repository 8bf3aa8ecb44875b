#include "cli/quick_resize_command.h"

#include "app/done_notice.h"
#include "cli/quick_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace {

// How long the command stays after its notification for 打开文件夹 to be chosen; desktops that
// keep notifications in a list never say that they closed one.
constexpr int kActionWaitMs = 120000;

int filesIn(const QString& folder) {
    int count = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        ++count;
    }
    return count;
}

// The folder opens through the desktop's opener, the way a click on it in a file manager would.
void openFolder(const QString& folder) {
    QProcess::startDetached(QStringLiteral("xdg-open"),
                            {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
}

} // namespace

QString QuickResizeCommand::help() {
    return QStringLiteral(
        "快速缩放（文件管理器的右键菜单用）：按缩放预设缩放选中的图片或文件夹中的图片，\n"
        "存到它们旁边新建的、以预设命名的文件夹（已有同名时加“ (2)”等），不覆盖原图；\n"
        "结果以桌面通知告知，可从通知打开文件夹\n"
        "用法：zorvelta quick-resize PRESET PATH…\n"
        "  PRESET              缩放预设的名字，如 电商主图、朋友圈\n"
        "  PATH                图片或文件夹\n"
        "  --help              显示本说明\n");
}

QStringList QuickResizeCommand::presetWords(const QString& preset, const QString& folder,
                                            const QStringList& paths) {
    // The pictures keep their names, every format is read, and nothing in the new folder is
    // ever replaced: two chosen pictures of one name both arrive.
    return QStringList{QStringLiteral("resize"),
                       QStringLiteral("--preset"),
                       preset,
                       QStringLiteral("--names"),
                       QStringLiteral("keep"),
                       QStringLiteral("--existing"),
                       QStringLiteral("keep"),
                       QStringLiteral("--all-formats")} +
           paths + QStringList{folder};
}

QuickResizeCommand::Outcome QuickResizeCommand::runResize(const QStringList& arguments) {
    resize_.setProgram(program_);
    resize_.setArguments(arguments);
    resize_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    QEventLoop loop;
    const auto finished = QObject::connect(&resize_, &QProcess::finished, &loop, &QEventLoop::quit);
    const auto failed = QObject::connect(&resize_, &QProcess::errorOccurred, &loop,
                                         [&loop](QProcess::ProcessError e) {
                                             if (e == QProcess::FailedToStart)
                                                 loop.quit();
                                         });
    resize_.start();
    if (resize_.state() != QProcess::NotRunning || resize_.error() != QProcess::FailedToStart)
        loop.exec();
    QObject::disconnect(finished);
    QObject::disconnect(failed);
    Outcome outcome;
    outcome.messages = QString::fromUtf8(resize_.readAllStandardError());
    outcome.started = resize_.error() != QProcess::FailedToStart;
    outcome.exitCode =
        outcome.started && resize_.exitStatus() == QProcess::NormalExit ? resize_.exitCode() : 1;
    return outcome;
}

QuickResizeCommand::QuickResizeCommand(Console& console, ResizeWords resizeWords, QString program)
    : console_(console), resizeWords_(std::move(resizeWords)),
      program_(program.isEmpty() ? QCoreApplication::applicationFilePath() : program) {}

void QuickResizeCommand::stop() {
    stopped_ = true;
    if (resize_.state() != QProcess::NotRunning)
        resize_.terminate();
}

int QuickResizeCommand::run(const QStringList& words) {
    if (words.size() < 2) {
        console_.err(QStringLiteral("zorvelta quick-resize：要给出预设和至少一张图片或一个"
                                    "文件夹（见 zorvelta quick-resize --help）\n"));
        return 2;
    }
    const QString preset = words.first();
    // Absolute, so that no name reads as an option ("-photo.jpg"); "--" may come first.
    QStringList paths;
    for (const QString& path : words.mid(words.value(1) == QLatin1String("--") ? 2 : 1))
        paths << QFileInfo(path).absoluteFilePath();
    if (paths.isEmpty()) {
        console_.err(QStringLiteral("zorvelta quick-resize：没有给出图片或文件夹\n"));
        return 2;
    }
    const QString summary = QStringLiteral("Zorvelta 快速缩放：%1").arg(preset);
    const QuickFolder folder = makeQuickFolder(paths, preset);
    if (folder.path.isEmpty()) {
        console_.err(QStringLiteral("zorvelta quick-resize：%1\n").arg(folder.error));
        notify(summary, folder.error, {});
        return 1;
    }

    // The resize runs as its own process, so its messages can be told in the notification: one
    // run for the pictures chosen one by one, and one for each folder chosen.
    QList<QStringList> sources;
    QStringList pictures;
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir())
            sources << QStringList{path};
        else
            pictures << path;
    }
    if (!pictures.isEmpty())
        sources.prepend(pictures);
    QString messages;
    bool done = true;
    int exitCode = 0;
    for (const QStringList& source : std::as_const(sources)) {
        if (stopped_)
            break;
        const Outcome outcome = runResize(resizeWords_(preset, folder.path, source));
        messages += outcome.messages;
        if (outcome.exitCode != 0) {
            done = false;
            exitCode = qMax(exitCode, outcome.exitCode);
        }
    }
    done = done && !stopped_;
    console_.err(messages);
    const int written = filesIn(folder.path);
    if (written == 0) {
        // Nothing came of it: no empty folder is left behind.
        QDir().rmdir(folder.path);
        const QString why = messages.trimmed().isEmpty()
                                ? QStringLiteral("没有缩放任何图片。")
                                : messages.trimmed().section(QLatin1Char('\n'), 0, 2);
        notify(summary, why, {});
        return qMax(1, exitCode);
    }
    QString body = QStringLiteral("%1 个文件已保存到 %2").arg(written).arg(folder.path);
    if (stopped_)
        body = QStringLiteral("已停止：") + body;
    else if (!done && !messages.trimmed().isEmpty())
        body += QLatin1Char('\n') + messages.trimmed().section(QLatin1Char('\n'), 0, 2);
    notify(summary, body, folder.path);
    return done ? 0 : 1;
}

void QuickResizeCommand::notify(const QString& summary, const QString& body,
                                const QString& folder) {
    DoneNotice notice(openFolder);
    if (!notice.send(summary, body, folder) || folder.isEmpty())
        return;
    QEventLoop loop;
    QObject::connect(&notice, &DoneNotice::settled, &loop, &QEventLoop::quit);
    QTimer::singleShot(kActionWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
}
