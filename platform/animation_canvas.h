#pragma once

#include <QByteArray>
#include <QColor>
#include <QIODevice>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <map>
#include <vector>

class AnimationObjectTemplate;

// A canvas of picture objects addressed by integer handles. Objects are made from a template,
// drawn in layers (higher above lower, later above earlier within a layer), each with its own
// position, scale and transparency. The canvas reports presses, releases and pointer moves
// about its objects; positions are canvas pixels, the widget's own coordinates.
//
// Painting touches only the exposed rectangle: an unscaled picture is drawn straight from its
// decoded image, a reduced one from a copy scaled once per picture and size and shared by every
// object showing it so (the watermark is re-created at every drag step, and an export scales
// everything to full size and back).
class AnimationCanvas : public QWidget {
    Q_OBJECT
public:
    // What shows where no object covers the canvas, on screen and in snapshots.
    static inline const QColor kBackground{255, 255, 255};

    explicit AnimationCanvas(QWidget* parent = nullptr);

    // A new object showing the template's picture at (x, y) with the template's scale and
    // layer. Handles are never 0 and never reused within the process, so a handle kept from
    // an earlier canvas cannot name an object of this one.
    int CreateCanvasObject(const AnimationObjectTemplate& source, int x, int y,
                           bool visible = true);
    // Unknown handles, 0 included, are ignored.
    void DestroyCanvasObject(int handle);
    // 0 opaque to 100 fully transparent; values outside are clamped.
    void SetObjectTransparency(int handle, int transparency);
    void SetObjectLayer(int handle, int layer);
    // Scales in thousandths of the picture's size (1000: its own size), 1 to 10000.
    void ScaleObject(int handle, int horizontal, int vertical);

    // Position and current size in canvas pixels; 0 for an unknown handle.
    int GetObjectLeft(int handle) const;
    int GetObjectTop(int handle) const;
    int GetObjectWidth(int handle) const;
    int GetObjectHeight(int handle) const;
    bool hasObject(int handle) const;
    int getObjectTransparency(int handle) const;
    int getObjectLayer(int handle) const;
    // The topmost object covering the point, or 0.
    int objectAt(QPoint point) const;

    // The complete bytes of a BMP file of that rectangle of the canvas, as the objects stand
    // now (no repaint needed), parts outside the visible area included. Empty for an empty
    // rectangle.
    QByteArray SnapshotCanvas(int left, int top, int width, int height) const;
    // The same picture before encoding: opaque, Format_RGB32; null for an empty rectangle.
    QImage snapshotImage(const QRect& area) const;
    // Writes the BMP file of that rectangle to the device, composing a strip of rows at a time,
    // so no picture of the whole rectangle is held. False for an empty rectangle, one too large
    // for the format, or a failed write.
    bool writeSnapshot(QIODevice& device, const QRect& area) const;

signals:
    void ObjectPressed(int handle);
    void ObjectReleased(int handle, int reserved);
    // A press ended without a release on an object: released elsewhere, or the canvas lost
    // the mouse (focus or window deactivated, hidden) while the button was down. The handle
    // is the object under the last pointer position, or the pressed one when none is there.
    void ObjectDeactivated(int handle, int reserved);
    void PointerMoved(int x, int y, int reserved);
    // The press is over, however it ended and whatever object, if any, is under the pointer;
    // raised after the notification about the object.
    void pressEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Object {
        QImage picture; // RGB32 or ARGB32_Premultiplied, shared with the template
        QPoint position;
        int scaleX = 1000;
        int scaleY = 1000;
        int layer = 0;
        int transparency = 0;
        bool visible = true;

        QSize size() const;
        QRect rect() const { return {position, size()}; }
    };
    // A picture reduced to a size, made on first use.
    struct ReducedCopy {
        qint64 picture; // QImage::cacheKey() of the source
        QSize size;
        QImage image;
    };

    const Object* find(int handle) const;
    Object* find(int handle);
    std::vector<const Object*> inDrawingOrder() const;
    void compose(QPainter& painter, const QRect& area) const;
    QImage reduced(const Object& object) const;
    void dropUnshownReducedCopies();
    void endPressWithoutRelease();

    std::map<int, Object> objects_;
    mutable std::vector<ReducedCopy> reduced_;
    int pressed_ = 0;
    bool pressActive_ = false;
    QPoint lastPointer_;
};
