/*
 * Turns command-line words or dropped paths into a WindowRequest: readWindowRequest strips a
 * leading tool option and separates options from paths, requestForPaths lets the first usable path
 * pick the tool, and takePaths fills that tool's inputs. Every path goes through localPath and
 * unusable first, and each one that fails adds a message to problems without stopping the rest.
 */
#include "app/window_request.h"

#include "app/window_start.h"
#include "picture/picture_formats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Why the path cannot be used at all; empty when it names a folder or a readable file.
QString unusable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("找不到“%1”。").arg(path);
    if (!info.isReadable())
        return QStringLiteral("无法读取“%1”：没有读取权限。").arg(path);
    if (!info.isDir() && !info.isFile())
        return QStringLiteral("“%1”不是图片，也不是文件夹。").arg(path);
    return {};
}

void addFolder(WindowRequest& request, const QString& folder) {
    // Only one source folder is used: the first one given stays, and a later folder that QFileInfo
    // does not consider the same is reported and left out.
    if (request.folder.isEmpty())
        request.folder = folder;
    else if (QFileInfo(request.folder) != QFileInfo(folder))
        request.problems
            << QStringLiteral("图片处理一次只用一个源文件夹：没有用“%1”。").arg(folder);
}

void addPicture(WindowRequest& request, const QString& path) {
    if (isReadablePicture(path))
        request.pictures << path;
    else
        request.problems << QStringLiteral("“%1”不是本程序能读的图片。").arg(path);
}

// Fills the tool's inputs from the paths; the tool is already chosen.
void takePaths(WindowRequest& request, const QStringList& paths) {
    for (const QString& word : paths) {
        const QString path = localPath(word);
        if (const QString why = unusable(path); !why.isEmpty()) {
            request.problems << why;
            continue;
        }
        const bool folder = QFileInfo(path).isDir();
        // As with a drop: for the resizer a picture stands for its folder, for the composer a
        // folder for the pictures in it.
        if (request.tool == WindowRequest::Tool::Resizer) {
            // A picture stands for the folder that holds it, so two pictures from one folder give
            // that folder once; a file that is not a readable picture is reported.
            if (folder)
                addFolder(request, path);
            else if (isReadablePicture(path))
                addFolder(request, QFileInfo(path).path());
            else
                request.problems
                    << QStringLiteral("“%1”既不是文件夹，也不是本程序能读的图片。").arg(path);
        } else if (folder) {
            const QStringList pictures = readablePicturesIn(path);
            if (pictures.isEmpty())
                request.problems << QStringLiteral("文件夹“%1”里没有本程序能读的图片。").arg(path);
            request.pictures << pictures;
        } else {
            addPicture(request, path);
        }
    }
}

} // namespace

QStringList readablePicturesIn(const QString& folder) {
    QStringList pictures;
    // Only files, not subfolders, that are readable, sorted by name without regard to case; each
    // is then checked by its content rather than its name.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries)
        if (isReadablePicture(entry.filePath()))
            pictures << entry.filePath();
    return pictures;
}

bool isReadablePicture(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // An empty format from the sniffer counts as not a picture, as does a format the program
    // cannot decode.
    const QByteArray format = sniffPictureFormat(file.read(64));
    return !format.isEmpty() && canReadPictureFormat(format);
}

WindowRequest requestForPaths(const QStringList& paths) {
    WindowRequest request;
    // The first path that can be used chooses the tool.
    for (const QString& word : paths) {
        const QString path = localPath(word);
        if (!unusable(path).isEmpty())
            continue;
        request.tool =
            QFileInfo(path).isDir() ? WindowRequest::Tool::Resizer : WindowRequest::Tool::Composer;
        break;
    }
    // When no path is usable, each path gets its reason from unusable; with no paths at all the
    // request stays empty with tool None.
    if (request.tool == WindowRequest::Tool::None) {
        for (const QString& word : paths)
            request.problems << unusable(localPath(word));
        return request;
    }
    takePaths(request, paths);
    return request;
}

WindowRequest readWindowRequest(const QStringList& arguments) {
    QStringList words = arguments;
    QString option;
    // Only the first word may be a tool option; a tool option later on starts with '-' and is
    // reported as unknown.
    if (!words.isEmpty() && (words.first() == kResizerOption || words.first() == kComposerOption ||
                             words.first() == kIpOption))
        option = words.takeFirst();
    // After "--" every word is a path, even one that starts with "-".
    QStringList paths;
    bool optionsEnded = false;
    WindowRequest request;
    for (const QString& word : words) {
        // Only the first "--" ends the options; a second one is taken as a path.
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && word.startsWith(QLatin1Char('-'))) {
            request.problems << QStringLiteral("未知选项“%1”：打开窗口时只有 --resizer、"
                                               "--composer、--ip。")
                                    .arg(word);
        } else {
            paths << word;
        }
    }
    if (option == kIpOption) {
        request.tool = WindowRequest::Tool::IpLookup;
        // The first remaining word is the address and the rest are reported; --ip with no word
        // still opens the lookup, with an empty address.
        if (!paths.isEmpty())
            request.address = paths.takeFirst();
        for (const QString& extra : paths)
            request.problems << QStringLiteral("IP 查询一次查一个地址：没有查“%1”。").arg(extra);
        return request;
    }
    if (option.isEmpty()) {
        WindowRequest chosen = requestForPaths(paths);
        // Unknown-option messages come before the path problems, in the order the words were read.
        chosen.problems = request.problems + chosen.problems;
        return chosen;
    }
    request.tool =
        option == kResizerOption ? WindowRequest::Tool::Resizer : WindowRequest::Tool::Composer;
    takePaths(request, paths);
    return request;
}
