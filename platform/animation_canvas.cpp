#include "platform/animation_canvas.h"

#include "platform/animation_object_template.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kMinScale = 1;
constexpr int kMaxScale = 10000;
// Qt's own ceiling for a widget's side.
constexpr qint64 kMaxSide = 16777215;

int NextHandle() {
    static int last = 0;
    last = last == INT_MAX ? 1 : last + 1;
    return last;
}

// A side of `pixels` at `thousandths` of its size: rounded, at least 1 pixel for a
// picture that has any, so a shrunken object never vanishes.
int ScaledSide(int pixels, int thousandths) {
    if (pixels <= 0)
        return 0;
    const qint64 side = (qint64(pixels) * thousandths + 500) / 1000;
    return int(std::clamp<qint64>(side, 1, kMaxSide));
}

} // namespace

QSize AnimationCanvas::Object::size() const {
    return {ScaledSide(picture.width(), scaleX), ScaledSide(picture.height(), scaleY)};
}

AnimationCanvas::AnimationCanvas(QWidget* parent) : QWidget(parent) {
    // Every paint fills its whole rectangle, so Qt may scroll the widget by copying pixels
    // and ask only for the newly exposed strip.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

const AnimationCanvas::Object* AnimationCanvas::Find(int handle) const {
    const auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : &it->second;
}

AnimationCanvas::Object* AnimationCanvas::Find(int handle) {
    const auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : &it->second;
}

int AnimationCanvas::CreateCanvasObject(const AnimationObjectTemplate& source, int x, int y,
                                        bool visible) {
    Object object;
    object.picture = source.picture();
    object.position = {x, y};
    object.scaleX = object.scaleY = std::clamp(source.scale(), kMinScale, kMaxScale);
    object.layer = source.layer();
    object.visible = visible;
    ShareReducedCopy(object);
    const int handle = NextHandle();
    const QRect rect = object.rect();
    objects_.emplace(handle, std::move(object));
    update(rect);
    return handle;
}

void AnimationCanvas::DestroyCanvasObject(int handle) {
    const auto it = objects_.find(handle);
    if (it == objects_.end())
        return;
    update(it->second.rect());
    objects_.erase(it);
    if (pressed_ == handle)
        pressed_ = 0;
}

void AnimationCanvas::SetObjectTransparency(int handle, int transparency) {
    if (Object* object = Find(handle)) {
        object->transparency = std::clamp(transparency, 0, 100);
        update(object->rect());
    }
}

void AnimationCanvas::SetObjectLayer(int handle, int layer) {
    if (Object* object = Find(handle)) {
        object->layer = layer;
        update(object->rect());
    }
}

void AnimationCanvas::ScaleObject(int handle, int horizontal, int vertical) {
    Object* object = Find(handle);
    if (!object)
        return;
    const QRect before = object->rect();
    object->scaleX = std::clamp(horizontal, kMinScale, kMaxScale);
    object->scaleY = std::clamp(vertical, kMinScale, kMaxScale);
    if (object->size() == before.size())
        return;
    ShareReducedCopy(*object);
    update(before);
    update(object->rect());
}

int AnimationCanvas::GetObjectLeft(int handle) const {
    const Object* object = Find(handle);
    return object ? object->position.x() : 0;
}

int AnimationCanvas::GetObjectTop(int handle) const {
    const Object* object = Find(handle);
    return object ? object->position.y() : 0;
}

int AnimationCanvas::GetObjectWidth(int handle) const {
    const Object* object = Find(handle);
    return object ? object->size().width() : 0;
}

int AnimationCanvas::GetObjectHeight(int handle) const {
    const Object* object = Find(handle);
    return object ? object->size().height() : 0;
}

bool AnimationCanvas::HasObject(int handle) const {
    return Find(handle) != nullptr;
}

int AnimationCanvas::GetObjectTransparency(int handle) const {
    const Object* object = Find(handle);
    return object ? object->transparency : 0;
}

int AnimationCanvas::GetObjectLayer(int handle) const {
    const Object* object = Find(handle);
    return object ? object->layer : 0;
}

std::vector<const AnimationCanvas::Object*> AnimationCanvas::InDrawingOrder() const {
    std::vector<const Object*> order;
    order.reserve(objects_.size());
    for (const auto& [handle, object] : objects_) // ascending handles: creation order
        order.push_back(&object);
    std::stable_sort(order.begin(), order.end(),
                     [](const Object* a, const Object* b) { return a->layer < b->layer; });
    return order;
}

int AnimationCanvas::ObjectAt(QPoint point) const {
    int found = 0;
    int foundLayer = 0;
    for (const auto& [handle, object] : objects_) {
        if (object.visible && object.rect().contains(point) &&
            (!found || object.layer >= foundLayer)) {
            found = handle;
            foundLayer = object.layer;
        }
    }
    return found;
}

// Another object showing the same picture at the same size already holds the reduced copy
// (the watermark is re-created at every drag step): share it instead of scaling again.
void AnimationCanvas::ShareReducedCopy(Object& object) const {
    const QSize size = object.size();
    if (object.scaledSize == size)
        return;
    object.scaled = QImage();
    object.scaledSize = QSize();
    for (const auto& [handle, other] : objects_) {
        if (&other != &object && other.scaledSize == size &&
            other.picture.cacheKey() == object.picture.cacheKey()) {
            object.scaled = other.scaled;
            object.scaledSize = size;
            return;
        }
    }
}

const QImage& AnimationCanvas::Reduced(const Object& object) const {
    const QSize size = object.size();
    if (object.scaledSize != size) {
        object.scaled = object.picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        object.scaledSize = size;
    }
    return object.scaled;
}

void AnimationCanvas::Compose(QPainter& painter, const QRect& area) const {
    painter.fillRect(area, kBackground);
    for (const Object* object : InDrawingOrder()) {
        if (!object->visible || object->transparency >= 100 || object->picture.isNull())
            continue;
        const QRect rect = object->rect();
        const QRect part = rect & area;
        if (part.isEmpty())
            continue;
        painter.setOpacity((100 - object->transparency) / 100.0);
        const QSize size = rect.size();
        const QSize own = object->picture.size();
        if (size == own) {
            painter.drawImage(part.topLeft(), object->picture, part.translated(-rect.topLeft()));
        } else if (size.width() <= own.width() && size.height() <= own.height()) {
            painter.drawImage(part.topLeft(), Reduced(*object), part.translated(-rect.topLeft()));
        } else {
            // Enlarged: sample the source for the exposed part only; no enlarged copy is kept.
            const double fx = double(own.width()) / size.width();
            const double fy = double(own.height()) / size.height();
            const QRect local = part.translated(-rect.topLeft());
            const QRectF source(local.x() * fx, local.y() * fy, local.width() * fx,
                                local.height() * fy);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(part), object->picture, source);
        }
    }
    painter.setOpacity(1.0);
}

void AnimationCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    Compose(painter, event->rect());
}

QImage AnimationCanvas::SnapshotImage(const QRect& area) const {
    if (area.isEmpty())
        return {};
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    {
        QPainter painter(&image);
        painter.translate(-area.topLeft());
        Compose(painter, area);
    }
    // Opaque throughout (the background is filled first); drop the alpha for the file formats.
    image.convertTo(QImage::Format_RGB32);
    return image;
}

QByteArray AnimationCanvas::SnapshotCanvas(int left, int top, int width, int height) const {
    const QImage image = SnapshotImage(QRect(left, top, width, height));
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image))
        return {};
    return bytes;
}

void AnimationCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    lastPointer_ = event->position().toPoint();
    pressActive_ = true;
    pressed_ = ObjectAt(lastPointer_);
    if (pressed_)
        emit ObjectPressed(pressed_);
}

void AnimationCanvas::mouseMoveEvent(QMouseEvent* event) {
    lastPointer_ = event->position().toPoint();
    emit PointerMoved(lastPointer_.x(), lastPointer_.y(), 0);
}

void AnimationCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressActive_)
        return;
    lastPointer_ = event->position().toPoint();
    const int under = ObjectAt(lastPointer_);
    if (under) {
        pressActive_ = false;
        pressed_ = 0;
        emit ObjectReleased(under, 0);
    } else {
        EndPressWithoutRelease();
    }
}

void AnimationCanvas::EndPressWithoutRelease() {
    if (!pressActive_)
        return;
    pressActive_ = false;
    const int under = ObjectAt(lastPointer_);
    const int handle = under ? under : std::exchange(pressed_, 0);
    pressed_ = 0;
    if (handle)
        emit ObjectDeactivated(handle, 0);
}

void AnimationCanvas::focusOutEvent(QFocusEvent* event) {
    EndPressWithoutRelease();
    QWidget::focusOutEvent(event);
}

void AnimationCanvas::hideEvent(QHideEvent* event) {
    EndPressWithoutRelease();
    QWidget::hideEvent(event);
}

void AnimationCanvas::changeEvent(QEvent* event) {
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow()) ||
        (event->type() == QEvent::EnabledChange && !isEnabled()))
        EndPressWithoutRelease();
    QWidget::changeEvent(event);
}
