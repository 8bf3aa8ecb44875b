/*
 * Routes a WindowRequest either to one of three modal tool windows or to an error message alone,
 * and wires drag-and-drop so that dropped paths reach the same windows. openToolWindow builds the
 * window on the stack and attaches its drop handling. openOver then queues the request's inputs to
 * run after the modal loop starts, and blocks until the window closes. openWhenShown defers that
 * same call to the main window's event loop, and drops on the main window become a request through
 * requestForPaths before taking the same route.
 */
#include "main_window/tool_opening.h"

#include "app/desktop.h"
#include "app/layout.h"
#include "ip_lookup/ip_lookup_window.h"
#include "platform/path_drop.h"
#include "resizer/resize_window.h"
#include "watermark/watermark_window.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

// All problems go in one box, one per line; an empty list shows no box at all.
void sayProblems(Desktop& desktop, QWidget* over, const QStringList& problems) {
    if (!problems.isEmpty())
        desktop.MessageBox(over, problems.join(QLatin1Char('\n')), kErrorMessage);
}

// The resizer takes a folder; a picture stands for the folder it is in.
QString folderOf(const QStringList& paths) {
    // Expects at least one path and looks only at the first, so "/a/b/c.jpg" gives "/a/b" and a
    // dropped folder "/a/b" gives itself.
    const QFileInfo first(paths.first());
    return first.isDir() ? first.filePath() : first.path();
}

void giveComposer(WatermarkWindow& window, const QStringList& pictures) {
    // The first picture becomes the background; a batch is set only for two or more pictures.
    if (pictures.isEmpty())
        return;
    window.LoadBackground(pictures.first());
    if (pictures.size() > 1)
        window.useBatchPictures(pictures);
}

// What a drop on the composer gives: the pictures dropped, and those of each folder dropped.
QStringList composerPictures(const QStringList& paths) {
    QStringList pictures;
    for (const QString& path : paths) {
        // A folder adds the readable pictures in it, and a file is added only if it is a readable
        // picture; anything else is left out without a word.
        if (QFileInfo(path).isDir())
            pictures << readablePicturesIn(path);
        else if (isReadablePicture(path))
            pictures << path;
    }
    return pictures;
}

void takeDrops(ResizeWindow& window) {
    ResizeWindow* resizer = &window;
    PathDrop::attach(
        resizer,
        [resizer](const QStringList& paths) {
            // Refused while a batch runs; otherwise judged by the first path alone, as folderOf
            // is.
            return !resizer->batchRunning() &&
                   (QFileInfo(paths.first()).isDir() || isReadablePicture(paths.first()));
        },
        [resizer](const QStringList& paths) { resizer->useSourceFolder(folderOf(paths)); });
}

void takeDrops(WatermarkWindow& window) {
    WatermarkWindow* composer = &window;
    PathDrop::attach(
        composer,
        [composer](const QStringList& paths) {
            if (composer->batchRunning())
                return false;
            // Unlike the resizer, one usable path among many is enough; composerPictures filters
            // out the rest on drop.
            for (const QString& path : paths)
                if (QFileInfo(path).isDir() || isReadablePicture(path))
                    return true;
            return false;
        },
        [composer](const QStringList& paths) { giveComposer(*composer, composerPictures(paths)); });
}

// Shows the window modally over opener; ready runs once it is shown.
template <typename Window>
void openOver(Window& window, QWidget* opener, const std::function<void()>& ready) {
    centreOnOpener(&window, opener);
    // A zero timer fires only once exec has started the modal loop, so ready runs with the window
    // shown; with the window as context, the call is dropped if the window is gone first.
    QTimer::singleShot(0, &window, ready);
    window.exec();
}

} // namespace

void openToolWindow(QWidget* opener, AppContext context, const WindowRequest& request) {
    Desktop& desktop = context.desktop;
    switch (request.tool) {
    case WindowRequest::Tool::None:
        sayProblems(desktop, opener, request.problems);
        return;
    case WindowRequest::Tool::Resizer: {
        ResizeWindow window(context);
        takeDrops(window);
        // The by-reference captures hold because exec does not return until the window closes.
        openOver(window, opener, [&] {
            if (!request.folder.isEmpty())
                window.useSourceFolder(request.folder);
            sayProblems(desktop, &window, request.problems);
        });
        return;
    }
    case WindowRequest::Tool::Composer: {
        WatermarkWindow window(context);
        takeDrops(window);
        openOver(window, opener, [&] {
            giveComposer(window, request.pictures);
            sayProblems(desktop, &window, request.problems);
        });
        return;
    }
    case WindowRequest::Tool::IpLookup: {
        IpLookupWindow window(context);
        openOver(window, opener, [&] {
            sayProblems(desktop, &window, request.problems);
            if (!request.address.isEmpty())
                window.lookUpAddress(request.address);
        });
        return;
    }
    }
}

void openWhenShown(QWidget* mainWindow, AppContext context, WindowRequest request) {
    if (request.tool == WindowRequest::Tool::None && request.problems.isEmpty())
        return;
    QTimer::singleShot(0, mainWindow, [mainWindow, context, request = std::move(request)] {
        openToolWindow(mainWindow, context, request);
    });
}

void takeDropsOnMainWindow(QWidget* mainWindow, AppContext context) {
    PathDrop::attach(
        mainWindow,
        [](const QStringList& paths) {
            const WindowRequest request = requestForPaths(paths);
            // Accepts only paths that yield a folder or pictures; the request is worked out again
            // on drop, since the two callbacks share nothing.
            return !request.folder.isEmpty() || !request.pictures.isEmpty();
        },
        [mainWindow, context](const QStringList& paths) {
            openToolWindow(mainWindow, context, requestForPaths(paths));
        });
}
