#include "platform/animation_canvas.h"

#include "platform/animation_object_template.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <limits>

namespace {

constexpr int kMinScale = 1;
constexpr int kMaxScale = 10000;
// Qt's own ceiling for a widget's side.
constexpr qint64 kMaxSide = 16777215;

int nextHandle() {
    // Shared by all canvases: a handle kept in the globals outlives its canvas, so is never reused.
    static int last = 0;
    last = last == INT_MAX ? 1 : last + 1;
    return last;
}

// A side of `pixels` at `thousandths` of its size: rounded, at least 1 pixel for a
// picture that has any, so a shrunken object never vanishes.
int scaledSide(int pixels, int thousandths) {
    if (pixels <= 0)
        return 0;
    const qint64 side = (qint64(pixels) * thousandths + 500) / 1000;
    return int(std::clamp<qint64>(side, 1, kMaxSide));
}

// A 24-bit BMP file: the two headers, then rows padded to whole 4-byte words.
constexpr qint64 kBmpHeaderBytes = 14 + 40;
qint64 bmpRowBytes(int width) {
    return (qint64(width) * 3 + 3) & ~qint64(3);
}
// The whole file's size, or -1 when the format's 32-bit size fields cannot hold it.
qint64 bmpFileSize(QSize size) {
    const qint64 bytes = kBmpHeaderBytes + bmpRowBytes(size.width()) * size.height();
    return bytes > std::numeric_limits<quint32>::max() ? -1 : bytes;
}

QByteArray bmpHeader(QSize size) {
    QByteArray header;
    header.reserve(kBmpHeaderBytes);
    const auto put = [&header](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header.append(char((value >> (8 * i)) & 0xff));
    };
    constexpr quint32 kDotsPerMetre = 2835; // 72 dots an inch
    header.append("BM");
    put(quint32(bmpFileSize(size)), 4);
    put(0, 4); // reserved
    put(quint32(kBmpHeaderBytes), 4);
    put(40, 4); // BITMAPINFOHEADER
    put(quint32(size.width()), 4);
    put(quint32(size.height()), 4); // positive: rows from the bottom up
    put(1, 2);                      // planes
    put(24, 2);                     // bits a pixel
    put(0, 4);                      // uncompressed
    put(quint32(bmpRowBytes(size.width()) * size.height()), 4);
    put(kDotsPerMetre, 4);
    put(kDotsPerMetre, 4);
    put(0, 4); // colours used
    put(0, 4); // colours important
    return header;
}

// Where this object is drawn, nothing beneath it shows: an opaque picture at full strength,
// copied pixel for pixel (an enlarged one is sampled and may leave its edge to blending).
bool hidesWhatIsBelow(bool visible, int transparency, const QImage& picture, QSize shown) {
    return visible && transparency == 0 && !picture.isNull() && !picture.hasAlphaChannel() &&
           shown.width() <= picture.width() && shown.height() <= picture.height();
}

} // namespace

QSize AnimationCanvas::Object::size() const {
    return {scaledSide(picture.width(), scaleX), scaledSide(picture.height(), scaleY)};
}

AnimationCanvas::AnimationCanvas(QWidget* parent) : QWidget(parent) {
    // Every paint fills its whole rectangle, so Qt may scroll the widget by copying pixels
    // and ask only for the newly exposed strip.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

const AnimationCanvas::Object* AnimationCanvas::find(int handle) const {
    const auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : &it->second;
}

AnimationCanvas::Object* AnimationCanvas::find(int handle) {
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
    const int handle = nextHandle();
    const QRect rect = object.rect();
    objects_.emplace(handle, std::move(object));
    dropUnshownReducedCopies();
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
    if (Object* object = find(handle)) {
        object->transparency = std::clamp(transparency, 0, 100);
        update(object->rect());
    }
}

void AnimationCanvas::SetObjectLayer(int handle, int layer) {
    if (Object* object = find(handle)) {
        object->layer = layer;
        update(object->rect());
    }
}

void AnimationCanvas::ScaleObject(int handle, int horizontal, int vertical) {
    Object* object = find(handle);
    if (!object)
        return;
    const QRect before = object->rect();
    object->scaleX = std::clamp(horizontal, kMinScale, kMaxScale);
    object->scaleY = std::clamp(vertical, kMinScale, kMaxScale);
    if (object->size() == before.size())
        return;
    update(before);
    update(object->rect());
}

int AnimationCanvas::GetObjectLeft(int handle) const {
    const Object* object = find(handle);
    return object ? object->position.x() : 0;
}

int AnimationCanvas::GetObjectTop(int handle) const {
    const Object* object = find(handle);
    return object ? object->position.y() : 0;
}

int AnimationCanvas::GetObjectWidth(int handle) const {
    const Object* object = find(handle);
    return object ? object->size().width() : 0;
}

int AnimationCanvas::GetObjectHeight(int handle) const {
    const Object* object = find(handle);
    return object ? object->size().height() : 0;
}

bool AnimationCanvas::hasObject(int handle) const {
    return find(handle) != nullptr;
}

int AnimationCanvas::getObjectTransparency(int handle) const {
    const Object* object = find(handle);
    return object ? object->transparency : 0;
}

int AnimationCanvas::getObjectLayer(int handle) const {
    const Object* object = find(handle);
    return object ? object->layer : 0;
}

std::vector<const AnimationCanvas::Object*> AnimationCanvas::inDrawingOrder() const {
    std::vector<const Object*> order;
    order.reserve(objects_.size());
    for (const auto& [handle, object] : objects_) // ascending handles: creation order
        order.push_back(&object);
    std::stable_sort(order.begin(), order.end(),
                     [](const Object* a, const Object* b) { return a->layer < b->layer; });
    return order;
}

int AnimationCanvas::objectAt(QPoint point) const {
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

// Reduced copies are kept while an object shows their picture: a watermark re-created at every
// drag step, or a background scaled to full size for an export and back, finds its copy made.
void AnimationCanvas::dropUnshownReducedCopies() {
    std::erase_if(reduced_, [this](const ReducedCopy& copy) {
        return std::none_of(objects_.begin(), objects_.end(), [&](const auto& entry) {
            return entry.second.picture.cacheKey() == copy.picture;
        });
    });
}

QImage AnimationCanvas::reduced(const Object& object) const {
    const QSize size = object.size();
    const qint64 key = object.picture.cacheKey();
    for (const ReducedCopy& copy : reduced_) {
        if (copy.picture == key && copy.size == size)
            return copy.image;
    }
    // A new size: the copies no object shows at its present size are done with.
    std::erase_if(reduced_, [this](const ReducedCopy& copy) {
        return std::none_of(objects_.begin(), objects_.end(), [&](const auto& entry) {
            return entry.second.picture.cacheKey() == copy.picture &&
                   entry.second.size() == copy.size;
        });
    });
    reduced_.push_back(
        {key, size, object.picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)});
    return reduced_.back().image;
}

void AnimationCanvas::compose(QPainter& painter, const QRect& area) const {
    const std::vector<const Object*> order = inDrawingOrder();
    // The canvas colour is painted only where no opaque object covers it: an export of a large
    // background then writes each pixel once.
    QRegion bare(area);
    for (const Object* object : order) {
        if (hidesWhatIsBelow(object->visible, object->transparency, object->picture,
                             object->size()))
            bare -= object->rect();
    }
    for (const QRect& rect : bare)
        painter.fillRect(rect, kBackground);
    for (const Object* object : order) {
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
            painter.drawImage(part.topLeft(), reduced(*object), part.translated(-rect.topLeft()));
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
    compose(painter, event->rect());
}

QImage AnimationCanvas::snapshotImage(const QRect& area) const {
    if (area.isEmpty())
        return {};
    // Opaque throughout (what no object covers is painted in the canvas colour).
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    compose(painter, area);
    return image;
}

QByteArray AnimationCanvas::SnapshotCanvas(int left, int top, int width, int height) const {
    const QRect area(left, top, width, height);
    if (area.isEmpty() || bmpFileSize(area.size()) < 0)
        return {};
    QByteArray bytes;
    bytes.reserve(bmpFileSize(area.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!writeSnapshot(buffer, area))
        return {};
    return bytes;
}

bool AnimationCanvas::writeSnapshot(QIODevice& device, const QRect& area) const {
    if (area.isEmpty() || bmpFileSize(area.size()) < 0)
        return false;
    const QByteArray header = bmpHeader(area.size());
    if (device.write(header) != header.size())
        return false;

    // Strips of about 8 MB, composed and written from the bottom of the rectangle up, as the
    // file stores its rows.
    const qint64 rowBytes = bmpRowBytes(area.width());
    const int stripRows =
        int(std::clamp<qint64>((qint64(8) << 20) / (qint64(area.width()) * 4), 1, area.height()));
    QImage strip(area.width(), stripRows, QImage::Format_RGB32);
    QByteArray rows(rowBytes * stripRows, '\0'); // the padding stays 0
    if (strip.isNull() || rows.isNull())
        return false;
    for (int bottom = area.top() + area.height(); bottom > area.top();) {
        const int top = std::max(area.top(), bottom - stripRows);
        const QRect part(area.left(), top, area.width(), bottom - top);
        {
            QPainter painter(&strip);
            painter.translate(-part.topLeft());
            compose(painter, part);
        }
        uchar* out = reinterpret_cast<uchar*>(rows.data());
        for (int y = part.height() - 1; y >= 0; --y, out += rowBytes) {
            const auto* line = reinterpret_cast<const QRgb*>(strip.constScanLine(y));
            uchar* pixel = out;
            for (int x = 0; x < part.width(); ++x, pixel += 3) {
                pixel[0] = uchar(qBlue(line[x]));
                pixel[1] = uchar(qGreen(line[x]));
                pixel[2] = uchar(qRed(line[x]));
            }
        }
        const qint64 bytes = rowBytes * part.height();
        if (device.write(rows.constData(), bytes) != bytes)
            return false;
        bottom = top;
    }
    return true;
}

void AnimationCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    lastPointer_ = event->position().toPoint();
    pressActive_ = true;
    pressed_ = objectAt(lastPointer_);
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
    const int under = objectAt(lastPointer_);
    if (under) {
        pressActive_ = false;
        pressed_ = 0;
        emit ObjectReleased(under, 0);
        emit pressEnded();
    } else {
        endPressWithoutRelease();
    }
}

void AnimationCanvas::endPressWithoutRelease() {
    if (!pressActive_)
        return;
    pressActive_ = false;
    const int under = objectAt(lastPointer_);
    const int handle = under ? under : std::exchange(pressed_, 0);
    pressed_ = 0;
    // The pressed object may be gone (a dragged watermark is re-created at every step), so
    // there may be no object to name.
    if (handle)
        emit ObjectDeactivated(handle, 0);
    emit pressEnded();
}

void AnimationCanvas::focusOutEvent(QFocusEvent* event) {
    endPressWithoutRelease();
    QWidget::focusOutEvent(event);
}

void AnimationCanvas::hideEvent(QHideEvent* event) {
    endPressWithoutRelease();
    QWidget::hideEvent(event);
}

void AnimationCanvas::changeEvent(QEvent* event) {
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow()) ||
        (event->type() == QEvent::EnabledChange && !isEnabled()))
        endPressWithoutRelease();
    QWidget::changeEvent(event);
}
