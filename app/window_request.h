#pragma once

#include <QString>
#include <QStringList>

// What the windows are asked to open when the program starts with paths or a tool option
// (from a file manager, a desktop action or a shell), or when paths are dropped on the main
// window: which tool, with which inputs, and what could not be used. No widgets: read here,
// opened by the windows.
struct WindowRequest {
    enum class Tool { None, Resizer, Composer, IpLookup };
    Tool tool = Tool::None;
    QString folder;       // the resizer's source folder
    QStringList pictures; // the composer's: the first is the background, all are the batch
    QString address;      // the IP lookup's address
    // One message a path or word that cannot be used, for the person to read.
    QStringList problems;

    // The tool with nothing in it, as its button opens it.
    static WindowRequest opening(Tool tool) {
        WindowRequest request;
        request.tool = tool;
        return request;
    }
};

// What the arguments (after the program's name) ask the windows to open.
WindowRequest readWindowRequest(const QStringList& arguments);

// The tool that fits these paths: a folder opens the resizer with it as the source, pictures
// open the composer; the first usable path chooses. What does not fit is named in problems.
WindowRequest requestForPaths(const QStringList& paths);

// The pictures of a folder (not of its subfolders) that the program can read, by name.
QStringList readablePicturesIn(const QString& folder);

// Whether the file at path is a picture the program can read (by its first bytes).
bool isReadablePicture(const QString& path);
