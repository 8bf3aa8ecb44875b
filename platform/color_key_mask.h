#pragma once

#include <QColor>
#include <QObject>
#include <QRegion>
#include <QTimer>

class QWidget;

// Makes every pixel of a window that has exactly the key colour see-through and click-through:
// the window is shaped to all its other pixels, and the shape follows the window as it
// repaints. The mask lives on the window (its QObject parent) and goes with it.
//
// Widgets whose pixels the graphics system composes after the widgets are painted (the
// browser) do not show in a rendering of the window; they mark themselves with
// markComposited() and are then never cut.
class ColorKeyMask : public QObject {
    Q_OBJECT
public:
    explicit ColorKeyMask(QWidget& window);

    // The window's mask, made when there is none yet.
    static ColorKeyMask& of(QWidget& window);
    // The window's mask, or nullptr when it never had one.
    static ColorKeyMask* find(QWidget& window);
    // Tells every mask that widget (and all inside it) draws outside the widget painting.
    static void markComposited(QWidget& widget);

    // Cuts the pixels of the key colour from now on (also when already attached: a new key).
    void attach(const QColor& key);
    // Drops the shape: the whole window shows again.
    void detach();

    bool isAttached() const { return attached_; }
    QColor key() const { return QColor::fromRgb(key_); }
    // The pixels that show, in window coordinates (empty when every pixel is of the key).
    QRegion shownRegion() const { return region_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);
    void unwatch(QWidget* widget);
    bool inside(const QWidget* widget) const;
    QRect footprint(const QWidget* widget, const QRect& rect) const;
    void mark(const QRect& area);
    void refresh();
    void recomputeAll();
    void apply();
    QRegion render(const QRect& area);

    QWidget& window_;
    QRgb key_ = 0;       // 0xffRRGGBB, as the rendering's pixels read
    QTimer timer_;       // once the event loop is idle, the marked area is rendered again
    QRegion region_;     // what shows
    QRegion dirty_;      // marked for a new look
    bool whole_ = false; // the whole window needs a new look
    bool rendering_ = false;
    bool attached_ = false;
};
