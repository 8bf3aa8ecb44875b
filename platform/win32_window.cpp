#include "platform/win32_window.h"

#include "app/window_handle.h"

#include <QBitmap>
#include <QChildEvent>
#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The per-window words live on the window itself, so they go when it goes.
constexpr char kExStyle[] = "zorveltaExStyle";
constexpr char kLayeredKey[] = "zorveltaLayeredKey";
constexpr char kLayeredAlpha[] = "zorveltaLayeredAlpha";
constexpr char kLayeredFlags[] = "zorveltaLayeredFlags";
constexpr char kMaskName[] = "zorveltaColorKeyMask";

// Widgets whose pixels are composed by the graphics system after the widgets are painted
// (the browser, GL views): a rendering of the window does not show them, so they are never
// cut and their repaints need no new mask.
bool IsComposedView(const QWidget* widget) {
    return widget->inherits("QWebEngineView") || widget->inherits("QQuickWidget") ||
           widget->inherits("QOpenGLWidget");
}

bool InsideComposedView(const QWidget* widget, const QWidget* window) {
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        if (IsComposedView(w))
            return true;
    }
    return false;
}

// The part of the widget that shows inside window: its rectangle clipped by every ancestor.
QRect ShownRect(const QWidget* widget, const QWidget* window) {
    QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        rect &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    return rect & window->rect();
}

// Keeps a window's shape equal to the set of its pixels that are not of the key colour.
// Every repaint of the window or of one of its widgets marks its rectangle; once the event
// loop is idle again (a zero timer, so a burst of repaints costs one pass) only that area is
// rendered again and its part of the shape replaced. A tick of the clock thus renders just
// the clock's label.
//
// A top-level window's shape goes to its platform window (QWindow::setMask), not to the
// widget: a widget mask also clips Qt's own repainting, so a widget lying wholly in a cut
// area would never repaint and could never show again once it changed.
class ColorKeyMask : public QObject {
public:
    ColorKeyMask(QWidget* window, QRgb key) : QObject(window), window_(window), key_(key) {
        setObjectName(QString::fromLatin1(kMaskName));
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, &ColorKeyMask::Refresh);
        Watch(window);
    }

    void SetKey(QRgb key) {
        key_ = key;
        RecomputeAll();
    }

    // The pixels that show, in window coordinates.
    QRegion Shown() const { return region_; }

    // Drops the shape and stops following the window.
    void Detach() {
        timer_.stop();
        detached_ = true;
        if (window_->isWindow()) {
            if (QWindow* platformWindow = window_->windowHandle())
                platformWindow->setMask(QRegion());
        } else {
            window_->clearMask();
        }
        deleteLater();
    }

private:
    void Watch(QWidget* widget) {
        widget->installEventFilter(this);
        for (QObject* child : widget->children()) {
            if (child->isWidgetType())
                Watch(static_cast<QWidget*>(child));
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (detached_ || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::ChildAdded: {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                Watch(static_cast<QWidget*>(child));
            break;
        }
        case QEvent::Paint:
            // Our own rendering paints too; those paints change nothing on screen.
            if (!rendering_ && Inside(widget) && !InsideComposedView(widget, window_)) {
                const QRect area = static_cast<QPaintEvent*>(event)->rect();
                Mark(QRect(widget->mapTo(window_, area.topLeft()), area.size()));
            }
            break;
        // Qt moves an opaque widget by copying its pixels, without painting it anew: its old
        // and new places are marked here. Showing and hiding one is marked the same way.
        case QEvent::Move:
            if (!rendering_ && widget != window_ && Inside(widget)) {
                const auto* move = static_cast<QMoveEvent*>(event);
                Mark(Footprint(widget, QRect(move->oldPos(), widget->size())));
                Mark(Footprint(widget, QRect(move->pos(), widget->size())));
            }
            break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (!rendering_ && widget != window_ && Inside(widget))
                Mark(Footprint(widget, widget->geometry()));
            break;
        case QEvent::Show:
        case QEvent::WinIdChange:
            // The platform window exists now (or anew) but is not on screen yet: give it the
            // last shape at once, then check the whole window again.
            if (widget == window_ && !rendering_) {
                Apply();
                whole_ = true;
                timer_.start();
            }
            break;
        case QEvent::Resize:
            if (rendering_) {
                break;
            } else if (widget == window_) {
                whole_ = true;
                timer_.start();
            } else if (Inside(widget)) {
                const auto* resize = static_cast<QResizeEvent*>(event);
                Mark(Footprint(widget, QRect(widget->pos(), resize->oldSize())));
                Mark(Footprint(widget, widget->geometry()));
            }
            break;
        default:
            break;
        }
        return false;
    }

    bool Inside(const QWidget* widget) const {
        return widget == window_ || window_->isAncestorOf(widget);
    }

    // Where a child of the window draws when it lies at rect of its parent: its graphics
    // effect (a glow) may reach past its edges. In window coordinates.
    QRect Footprint(const QWidget* widget, const QRect& rect) const {
        QRect local(QPoint(0, 0), rect.size());
        if (const QGraphicsEffect* effect = widget->graphicsEffect())
            local = effect->boundingRectFor(local).toAlignedRect();
        const QWidget* parent = widget->parentWidget();
        return local.translated(parent->mapTo(window_, rect.topLeft()));
    }

    void Mark(const QRect& area) {
        if (area.isEmpty())
            return;
        dirty_ += area;
        timer_.start();
    }

    void Refresh() {
        if (whole_) {
            RecomputeAll();
            return;
        }
        const QRect area = dirty_.boundingRect() & window_->rect();
        dirty_ = QRegion();
        if (area.isEmpty())
            return;
        region_ = (region_ - area) + Render(area);
        Apply();
    }

    void RecomputeAll() {
        timer_.stop();
        whole_ = false;
        dirty_ = QRegion();
        region_ = Render(window_->rect());
        Apply();
    }

    void Apply() {
        // An empty region would mean no shape at all, the whole window shown; a window that
        // is all key colour shows nothing, so it gets a shape lying wholly outside it.
        const QRegion shape = region_.isEmpty() ? QRegion(-1, -1, 1, 1) : region_;
        if (!window_->isWindow()) {
            window_->setMask(shape);
        } else if (QWindow* platformWindow = window_->windowHandle()) {
            if (platformWindow->mask() != shape)
                platformWindow->setMask(shape);
        }
    }

    // The pixels of area (window coordinates) that are not of the key colour.
    QRegion Render(const QRect& area) {
        if (area.isEmpty())
            return {};
        // Rendered at one device pixel per pixel, so the shape matches the window's
        // coordinates whatever the screen's scale.
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(~key_);
        rendering_ = true;
        // The mask of the last pass must not hide what has changed since.
        window_->render(&image, QPoint(), QRegion(area),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren |
                            QWidget::IgnoreMask);
        rendering_ = false;
        // Set bits mark the pixels to keep; naming the colours makes them color1 of the bitmap
        // (a bare mono image would be read the other way round).
        QImage keep = image.createMaskFromColor(key_, Qt::MaskOutColor);
        keep.setColorTable({QColor(Qt::white).rgb(), QColor(Qt::black).rgb()});
        QRegion shown(QBitmap::fromImage(keep));
        shown.translate(area.topLeft());
        for (QWidget* child : window_->findChildren<QWidget*>()) {
            if (IsComposedView(child) && child->isVisibleTo(window_))
                shown += ShownRect(child, window_) & area;
        }
        return shown;
    }

    QWidget* window_;
    QRgb key_; // 0xffRRGGBB, as the rendering's pixels read
    QTimer timer_;
    QRegion region_;
    QRegion dirty_;
    bool whole_ = false;
    bool rendering_ = false;
    bool detached_ = false;
};

ColorKeyMask* FindMask(QWidget* window) {
    for (QObject* child : window->children()) {
        if (child->objectName() == QLatin1String(kMaskName)) {
            auto* mask = dynamic_cast<ColorKeyMask*>(child);
            if (mask)
                return mask;
        }
    }
    return nullptr;
}

// Removes whatever the layered attributes did to the window.
void ClearLayered(QWidget* window) {
    if (ColorKeyMask* mask = FindMask(window)) {
        mask->setParent(nullptr); // FindMask no longer sees it; deleted later
        mask->Detach();
    }
    window->setWindowOpacity(1.0);
    window->setProperty(kLayeredKey, QVariant());
    window->setProperty(kLayeredAlpha, QVariant());
    window->setProperty(kLayeredFlags, QVariant());
}

} // namespace

int32_t ToColorRef(const QColor& color) {
    const QColor rgb = color.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

QColor FromColorRef(int32_t colorRef) {
    return QColor(colorRef & 0xff, (colorRef >> 8) & 0xff, (colorRef >> 16) & 0xff);
}

int32_t GetWindowLongA(int32_t window, int32_t index) {
    QWidget* widget = WindowFromHandle(window);
    if (!widget || index != GWL_EXSTYLE)
        return 0;
    return widget->property(kExStyle).toInt();
}

int32_t SetWindowLongA(int32_t window, int32_t index, int32_t newLong) {
    QWidget* widget = WindowFromHandle(window);
    if (!widget || index != GWL_EXSTYLE)
        return 0;
    const int32_t previous = widget->property(kExStyle).toInt();
    widget->setProperty(kExStyle, newLong);
    if ((previous & WS_EX_LAYERED) && !(newLong & WS_EX_LAYERED))
        ClearLayered(widget);
    return previous;
}

int32_t SetLayeredWindowAttributes(int32_t window, int32_t colorKey, int32_t alpha, int32_t flags) {
    QWidget* widget = WindowFromHandle(window);
    if (!widget || !(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED))
        return 0;
    widget->setProperty(kLayeredKey, colorKey);
    widget->setProperty(kLayeredAlpha, alpha);
    widget->setProperty(kLayeredFlags, flags);

    // Like a BYTE on Windows, only the low 8 bits of alpha count.
    widget->setWindowOpacity((flags & LWA_ALPHA) ? (alpha & 0xff) / 255.0 : 1.0);

    ColorKeyMask* mask = FindMask(widget);
    if (flags & LWA_COLORKEY) {
        const QRgb key = FromColorRef(colorKey).rgb();
        if (mask)
            mask->SetKey(key);
        else
            (new ColorKeyMask(widget, key))->SetKey(key);
    } else if (mask) {
        mask->setParent(nullptr);
        mask->Detach();
    }
    return 1;
}

std::optional<QRegion> ColorKeyRegion(int32_t window) {
    QWidget* widget = WindowFromHandle(window);
    ColorKeyMask* mask = widget ? FindMask(widget) : nullptr;
    if (!mask)
        return std::nullopt;
    return mask->Shown();
}

int32_t GetLayeredWindowAttributes(int32_t window, int32_t* colorKey, int32_t* alpha,
                                   int32_t* flags) {
    QWidget* widget = WindowFromHandle(window);
    if (!widget || !(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED))
        return 0;
    if (colorKey)
        *colorKey = widget->property(kLayeredKey).toInt();
    if (alpha)
        *alpha = widget->property(kLayeredAlpha).toInt();
    if (flags)
        *flags = widget->property(kLayeredFlags).toInt();
    return 1;
}
