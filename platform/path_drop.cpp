#include "platform/path_drop.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

PathDrop::PathDrop(QWidget* window, Fits fits, Take take)
    : QObject(window), window_(window), fits_(std::move(fits)), take_(std::move(take)) {
    window->setAcceptDrops(true);
    // Seen by the application first: a box under the pointer would take the drop as text.
    qApp->installEventFilter(this);
}

PathDrop* PathDrop::attach(QWidget* window, Fits fits, Take take) {
    return new PathDrop(window, std::move(fits), std::move(take));
}

QStringList PathDrop::localPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

bool PathDrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!window_ || !widget || widget->window() != window_)
        return false;
    // A modal window over this one takes the drops meant for it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window_)
        return false;
    auto* drag = static_cast<QDropEvent*>(event);
    const QStringList paths = localPaths(drag->mimeData());
    if (paths.isEmpty() || !fits_(paths)) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    if (type == QEvent::Drop) {
        // The file manager waits for the drop to end; the window may open a dialog meanwhile.
        QMetaObject::invokeMethod(
            this, [this, paths] { take_(paths); }, Qt::QueuedConnection);
    }
    return true;
}
