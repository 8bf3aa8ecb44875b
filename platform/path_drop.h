#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QWidget;

// Lets a window take files and folders dragged onto it from a file manager, wherever on the
// window they are dropped (its boxes included, which would otherwise take the addresses as
// text). A drag the window cannot use is refused as it enters, so the pointer says so.
class PathDrop : public QObject {
public:
    // Whether the window would use these local paths now.
    using Fits = std::function<bool(const QStringList& paths)>;
    // The paths dropped; runs once the drop has been delivered, outside the drag's events.
    using Take = std::function<void(const QStringList& paths)>;

    // Owned by window.
    static PathDrop* attach(QWidget* window, Fits fits, Take take);

    // The local paths a drag carries; empty when it carries anything else as well.
    static QStringList localPaths(const class QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PathDrop(QWidget* window, Fits fits, Take take);
    QPointer<QWidget> window_;
    Fits fits_;
    Take take_;
};
