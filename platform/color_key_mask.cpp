#include "platform/color_key_mask.h"

#include <QBitmap>
#include <QChildEvent>
#include <QGraphicsEffect>
#include <QImage>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

namespace {

constexpr char kComposited[] = "zorveltaComposited";

bool isComposited(const QWidget* widget) {
    return widget->property(kComposited).toBool();
}

bool insideComposited(const QWidget* widget, const QWidget* window) {
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        if (isComposited(w))
            return true;
    }
    return false;
}

// The part of the widget that shows inside window: its rectangle clipped by every ancestor.
QRect shownRect(const QWidget* widget, const QWidget* window) {
    QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        rect &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    return rect & window->rect();
}

} // namespace

// Every repaint of the window or of one of its widgets marks its rectangle; once the event
// loop is idle again (a zero timer, so a burst of repaints costs one pass) only that area is
// rendered again and its part of the shape replaced. A tick of a clock thus renders just the
// clock's label.
//
// A top-level window's shape goes to its platform window (QWindow::setMask), not to the
// widget: a widget mask also clips Qt's own repainting, so a widget lying wholly in a cut
// area would never repaint and could never show again once it changed.
ColorKeyMask::ColorKeyMask(QWidget& window) : QObject(&window), window_(window) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &ColorKeyMask::refresh);
}

ColorKeyMask& ColorKeyMask::of(QWidget& window) {
    if (ColorKeyMask* mask = find(window))
        return *mask;
    return *new ColorKeyMask(window);
}

ColorKeyMask* ColorKeyMask::find(QWidget& window) {
    return window.findChild<ColorKeyMask*>(QString(), Qt::FindDirectChildrenOnly);
}

void ColorKeyMask::markComposited(QWidget& widget) {
    widget.setProperty(kComposited, true);
}

void ColorKeyMask::attach(const QColor& key) {
    key_ = key.rgb();
    if (!attached_) {
        attached_ = true;
        watch(&window_);
    }
    recomputeAll();
}

void ColorKeyMask::detach() {
    if (!attached_)
        return;
    attached_ = false;
    timer_.stop();
    unwatch(&window_);
    region_ = QRegion();
    dirty_ = QRegion();
    if (window_.isWindow()) {
        if (QWindow* platformWindow = window_.windowHandle())
            platformWindow->setMask(QRegion());
    } else {
        window_.clearMask();
    }
}

void ColorKeyMask::watch(QWidget* widget) {
    widget->installEventFilter(this);
    for (QObject* child : widget->children()) {
        if (child->isWidgetType())
            watch(static_cast<QWidget*>(child));
    }
}

void ColorKeyMask::unwatch(QWidget* widget) {
    widget->removeEventFilter(this);
    for (QObject* child : widget->children()) {
        if (child->isWidgetType())
            unwatch(static_cast<QWidget*>(child));
    }
}

bool ColorKeyMask::eventFilter(QObject* watched, QEvent* event) {
    if (!attached_ || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* window = &window_;
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            watch(static_cast<QWidget*>(child));
        break;
    }
    case QEvent::Paint:
        // Our own rendering paints too; those paints change nothing on screen.
        if (!rendering_ && inside(widget) && !insideComposited(widget, window)) {
            const QRect area = static_cast<QPaintEvent*>(event)->rect();
            mark(QRect(widget->mapTo(window, area.topLeft()), area.size()));
        }
        break;
    // Qt moves an opaque widget by copying its pixels, without painting it anew: its old
    // and new places are marked here. Showing and hiding one is marked the same way.
    case QEvent::Move:
        if (!rendering_ && widget != window && inside(widget)) {
            const auto* move = static_cast<QMoveEvent*>(event);
            mark(footprint(widget, QRect(move->oldPos(), widget->size())));
            mark(footprint(widget, QRect(move->pos(), widget->size())));
        }
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (!rendering_ && widget != window && inside(widget))
            mark(footprint(widget, widget->geometry()));
        break;
    case QEvent::Show:
    case QEvent::WinIdChange:
        // The platform window exists now (or anew) but is not on screen yet: give it the
        // last shape at once, then check the whole window again.
        if (widget == window && !rendering_) {
            apply();
            whole_ = true;
            timer_.start();
        }
        break;
    case QEvent::Resize:
        if (rendering_) {
            break;
        } else if (widget == window) {
            whole_ = true;
            timer_.start();
        } else if (inside(widget)) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            mark(footprint(widget, QRect(widget->pos(), resize->oldSize())));
            mark(footprint(widget, widget->geometry()));
        }
        break;
    default:
        break;
    }
    return false;
}

bool ColorKeyMask::inside(const QWidget* widget) const {
    return widget == &window_ || window_.isAncestorOf(widget);
}

// Where a child of the window draws when it lies at rect of its parent: its graphics effect
// (a glow) may reach past its edges. In window coordinates.
QRect ColorKeyMask::footprint(const QWidget* widget, const QRect& rect) const {
    QRect local(QPoint(0, 0), rect.size());
    if (const QGraphicsEffect* effect = widget->graphicsEffect())
        local = effect->boundingRectFor(local).toAlignedRect();
    const QWidget* parent = widget->parentWidget();
    return local.translated(parent->mapTo(&window_, rect.topLeft()));
}

void ColorKeyMask::mark(const QRect& area) {
    if (area.isEmpty())
        return;
    dirty_ += area;
    timer_.start();
}

void ColorKeyMask::refresh() {
    if (!attached_)
        return;
    if (whole_) {
        recomputeAll();
        return;
    }
    const QRect area = dirty_.boundingRect() & window_.rect();
    dirty_ = QRegion();
    if (area.isEmpty())
        return;
    region_ = (region_ - area) + render(area);
    apply();
}

void ColorKeyMask::recomputeAll() {
    timer_.stop();
    whole_ = false;
    dirty_ = QRegion();
    region_ = render(window_.rect());
    apply();
}

void ColorKeyMask::apply() {
    // An empty region would mean no shape at all, the whole window shown; a window that is
    // all key colour shows nothing, so it gets a shape lying wholly outside it.
    const QRegion shape = region_.isEmpty() ? QRegion(-1, -1, 1, 1) : region_;
    if (!window_.isWindow()) {
        window_.setMask(shape);
    } else if (QWindow* platformWindow = window_.windowHandle()) {
        if (platformWindow->mask() != shape)
            platformWindow->setMask(shape);
    }
}

// The pixels of area (window coordinates) that are not of the key colour.
QRegion ColorKeyMask::render(const QRect& area) {
    if (area.isEmpty())
        return {};
    // Rendered at one device pixel per pixel, so the shape matches the window's coordinates
    // whatever the screen's scale.
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(~key_);
    rendering_ = true;
    // The mask of the last pass must not hide what has changed since.
    window_.render(&image, QPoint(), QRegion(area),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    rendering_ = false;
    // Set bits mark the pixels to keep; naming the colours makes them color1 of the bitmap (a
    // bare mono image would be read the other way round).
    QImage keep = image.createMaskFromColor(key_, Qt::MaskOutColor);
    keep.setColorTable({QColor(Qt::white).rgb(), QColor(Qt::black).rgb()});
    QRegion shown(QBitmap::fromImage(keep));
    shown.translate(area.topLeft());
    for (QWidget* child : window_.findChildren<QWidget*>()) {
        if (isComposited(child) && child->isVisibleTo(&window_))
            shown += shownRect(child, &window_) & area;
    }
    return shown;
}
