/*
 * Adds and removes the file manager entries. add() writes one marked shell script per entry into a
 * Nautilus scripts folder and merges the entries into Thunar's uca.xml. remove() deletes the
 * marked scripts, strips the actions and takes away what integrate made. The record file links the
 * two: add() notes there each folder it created and a uca.xml it is about to create, and remove()
 * reads it to know what may go.
 */
#include "cli/integrate_command.h"

#include "app/runtime.h"
#include "cli/file_manager_entries.h"
#include "cli/thunar_actions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The second line of every script we write: how a later --remove knows it for ours.
const QByteArray kScriptMark = "# Added by \"zorvelta integrate\"; \"zorvelta integrate --remove\" "
                               "takes it away.";

QString home(const char* variable, const QString& fallback) {
    const QString given = qEnvironmentVariable(variable);
    // An XDG variable counts only when it holds an absolute path; when it is unset or relative,
    // such as "data", the home folder plus the usual place is used.
    return QDir::isAbsolutePath(given) ? given : QDir::homePath() + fallback;
}

QString scriptsFolder() {
    return home("XDG_DATA_HOME", QStringLiteral("/.local/share")) +
           QStringLiteral("/nautilus/scripts/Zorvelta");
}

QString thunarActionsFile() {
    return home("XDG_CONFIG_HOME", QStringLiteral("/.config")) + QStringLiteral("/Thunar/uca.xml");
}

// What integrate made that the user did not have: folders, and uca.xml when there was none.
// Kept so that --remove leaves the folders as they were before.
QString recordFile() {
    return home("XDG_DATA_HOME", QStringLiteral("/.local/share")) +
           QStringLiteral("/zorvelta/integration-made.txt");
}

QStringList readRecord() {
    const QByteArray text = ReadFile(recordFile());
    QStringList made;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            made << QString::fromUtf8(line);
    return made;
}

// Makes the folder and the missing ones above it, noting each in made; false on failure.
bool makeFolder(const QString& folder, QStringList& made) {
    QStringList missing;
    // Walks up to the first existing ancestor, prepending each missing folder: for
    // .../share/nautilus/scripts/Zorvelta with only share present, missing holds nautilus, scripts
    // and Zorvelta, outermost first, the order remove() undoes in reverse.
    for (QFileInfo at(folder); !at.exists(); at = QFileInfo(at.absolutePath()))
        missing.prepend(at.absoluteFilePath());
    for (const QString& path : missing) {
        if (!QDir().mkdir(path))
            return false;
        if (!made.contains(path))
            made << path;
    }
    // A path that already exists as a file makes nothing here and gives false.
    return QFileInfo(folder).isDir();
}

QByteArray scriptText(const FileManagerEntry& entry, const QString& program) {
    QStringList command{QStringLiteral("exec"), shellQuoted(program)};
    for (const QString& word : entry.words)
        command << shellQuoted(word);
    // Nautilus gives the chosen files as the arguments, in the folder shown.
    command << QStringLiteral("--") << QStringLiteral("\"$@\"");
    // The script reads like exec '/path/zorvelta' '--resizer' -- "$@": exec replaces the shell
    // with the program, and the quoted "$@" keeps each chosen path a single argument.
    return "#!/bin/sh\n" + kScriptMark + "\n" + command.join(QLatin1Char(' ')).toUtf8() + "\n";
}

// Our scripts in the folder, by their mark.
QStringList ourScripts() {
    QStringList ours;
    const QDir folder(scriptsFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder.filePath(name));
        // The first line may be anything non-empty; only a second line equal to the mark makes a
        // script ours, so the user's own scripts in the folder stay.
        if (file.open(QIODevice::ReadOnly) && file.readLine().size() > 0 &&
            file.readLine().trimmed() == kScriptMark)
            ours << file.fileName();
    }
    return ours;
}

} // namespace

QString IntegrateCommand::help() {
    return QStringLiteral(
        "把 Zorvelta 加到当前用户的文件管理器右键菜单：Nautilus（脚本 > Zorvelta）和 Thunar\n"
        "（自定义动作）中的“用 Zorvelta 缩放…”（文件夹）、“用 Zorvelta 加水印…”（图片）和\n"
        "各个缩放预设的快速缩放；Dolphin 和 Nemo 的菜单随软件包安装\n"
        "用法：zorvelta integrate [--remove]\n"
        "  --remove            去掉 integrate 加上的一切（连同为此新建的文件夹），\n"
        "                      用户自己的脚本和动作不动\n"
        "  --help              显示本说明\n");
}

IntegrateCommand::IntegrateCommand(Console& console, QString program)
    : console_(console),
      program_(program.isEmpty() ? QCoreApplication::applicationFilePath() : program) {}

int IntegrateCommand::run(const QStringList& words) {
    if (words.isEmpty())
        return add();
    if (words == QStringList{QStringLiteral("--remove")})
        return remove();
    console_.err(QStringLiteral("zorvelta integrate：不认识“%1”（只有 --remove；"
                                "见 zorvelta integrate --help）\n")
                     .arg(words.join(QLatin1Char(' '))));
    return 2;
}

int IntegrateCommand::add() {
    // The earlier record is read first, so adding again keeps what the first run made and notes
    // nothing twice.
    QStringList made = readRecord();
    const auto fail = [this](const QString& what) {
        console_.err(QStringLiteral("zorvelta integrate：%1\n").arg(what));
        return 1;
    };
    const QString recordFolder = QFileInfo(recordFile()).absolutePath();
    if (!makeFolder(recordFolder, made) || !makeFolder(scriptsFolder(), made))
        return fail(QStringLiteral("无法新建文件夹“%1”。").arg(scriptsFolder()));
    // The record first: whatever is made after it can be taken away.
    const QString thunar = thunarActionsFile();
    const QString thunarFolder = QFileInfo(thunar).absolutePath();
    // A uca.xml that does not exist yet goes into the record now, so remove() can delete it later
    // if only the empty actions are left.
    const bool newThunarFile = !QFileInfo::exists(thunar);
    if (newThunarFile && !made.contains(thunar))
        made << thunar;
    if (!makeFolder(thunarFolder, made))
        return fail(QStringLiteral("无法新建文件夹“%1”。").arg(thunarFolder));
    // The record is written before any script or action, so a failure after this point still
    // leaves remove() the full list.
    if (!WriteFile(recordFile(), made.join(QLatin1Char('\n')).toUtf8() + '\n'))
        return fail(QStringLiteral("无法写入“%1”。").arg(recordFile()));

    const QList<FileManagerEntry> entries = fileManagerEntries();
    // Old marked scripts are removed first, so an entry that is no longer listed leaves no script
    // behind; each script file is named by its menu name.
    for (const QString& old : ourScripts())
        QFile::remove(old);
    for (const FileManagerEntry& entry : entries) {
        const QString path = scriptsFolder() + QLatin1Char('/') + entry.name;
        if (!WriteFile(path, scriptText(entry, program_)) ||
            !QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner |
                                             QFile::ExeGroup | QFile::ExeOther))
            return fail(QStringLiteral("无法写入“%1”。").arg(path));
    }

    // Stripping before adding keeps a second run from doubling the actions; an empty result means
    // no </actions> was found, and the file is left as it was.
    const QByteArray before = newThunarFile ? emptyThunarActions() : ReadFile(thunar);
    const QByteArray after = withZorveltaActions(withoutZorveltaActions(before), entries, program_);
    if (after.isEmpty())
        return fail(QStringLiteral("“%1”中没有 </actions>，不是 Thunar 能读的自定义动作文件，"
                                   "没有改动它。")
                        .arg(thunar));
    if (!WriteFile(thunar, after))
        return fail(QStringLiteral("无法写入“%1”。").arg(thunar));
    console_.out(QStringLiteral("已加入 Nautilus（%1）和 Thunar（%2）。Thunar 需重新打开；"
                                "去掉：zorvelta integrate --remove\n")
                     .arg(scriptsFolder(), thunar));
    return 0;
}

int IntegrateCommand::remove() {
    const QStringList made = readRecord();
    int failures = 0;
    for (const QString& script : ourScripts())
        failures += QFile::remove(script) ? 0 : 1;

    const QString thunar = thunarActionsFile();
    if (QFileInfo::exists(thunar)) {
        const QByteArray before = ReadFile(thunar);
        const QByteArray after = withoutZorveltaActions(before);
        // uca.xml is deleted only when integrate made it and stripping leaves exactly the empty
        // file; otherwise it is rewritten only if something changed.
        if (made.contains(thunar) && after == emptyThunarActions())
            failures += QFile::remove(thunar) ? 0 : 1;
        else if (after != before)
            failures += WriteFile(thunar, after) ? 0 : 1;
    }
    // The record is deleted even when some files failed; the uca.xml path it may hold is passed
    // over below because it is not a directory.
    QFile::remove(recordFile());
    // Folders last, the deepest first, and only while empty: what the user put there stays.
    for (auto at = made.crbegin(); at != made.crend(); ++at)
        if (QFileInfo(*at).isDir())
            QDir().rmdir(*at);
    if (failures > 0) {
        console_.err(QStringLiteral("zorvelta integrate --remove：有 %1 个文件没能去掉或改写。\n")
                         .arg(failures));
        return 1;
    }
    console_.out(QStringLiteral("已从 Nautilus 和 Thunar 中去掉 Zorvelta 的菜单项。\n"));
    return 0;
}
