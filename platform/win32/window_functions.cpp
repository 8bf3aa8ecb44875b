/*
 * Emulates the Windows extended-style and layered-window calls on Qt widgets found by handle. The
 * style word and the last layered attributes live as dynamic properties on the widget;
 * SetLayeredWindowAttributes acts only after SetWindowLongA has set WS_EX_LAYERED, and clearing
 * that bit undoes the colour key, the opacity and the stored attributes.
 */
#include "platform/win32/window_functions.h"

#include "platform/color_key_mask.h"
#include "platform/layered_opacity.h"
#include "platform/win32/window_handle.h"

#include <QColor>
#include <QWidget>

namespace {

// The per-window words live on the window itself, so they go when it goes.
constexpr char kExStyle[] = "zorveltaExStyle";
constexpr char kLayeredKey[] = "zorveltaLayeredKey";
constexpr char kLayeredAlpha[] = "zorveltaLayeredAlpha";
constexpr char kLayeredFlags[] = "zorveltaLayeredFlags";

// The window behind the handle when its extended style is layered.
QWidget* layeredWindow(int32_t window) {
    QWidget* widget = windowFromHandle(window);
    return widget && (widget->property(kExStyle).toInt() & WS_EX_LAYERED) ? widget : nullptr;
}

} // namespace

// Red goes to the low byte, blue to the third: red 0x12, green 0x34, blue 0x56 gives 0x563412.
int32_t toColorRef(const QColor& color) {
    const QColor rgb = color.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

// The top byte is ignored, so 0xFF563412 gives the same colour as 0x563412.
QColor fromColorRef(int32_t colorRef) {
    return QColor(colorRef & 0xff, (colorRef >> 8) & 0xff, (colorRef >> 16) & 0xff);
}

int32_t GetWindowLongA(int32_t window, int32_t index) {
    QWidget* widget = windowFromHandle(window);
    if (!widget || index != GWL_EXSTYLE)
        return 0;
    return widget->property(kExStyle).toInt();
}

int32_t SetWindowLongA(int32_t window, int32_t index, int32_t newLong) {
    QWidget* widget = windowFromHandle(window);
    if (!widget || index != GWL_EXSTYLE)
        return 0;
    const int32_t previous = widget->property(kExStyle).toInt();
    widget->setProperty(kExStyle, newLong);
    // Only a change from layered to not layered clears anything; rewriting the word with the bit
    // kept, or never set, leaves key and opacity alone.
    if ((previous & WS_EX_LAYERED) && !(newLong & WS_EX_LAYERED)) {
        if (ColorKeyMask* mask = ColorKeyMask::find(*widget))
            mask->detach();
        LayeredOpacity(*widget).clear();
        for (const char* name : {kLayeredKey, kLayeredAlpha, kLayeredFlags})
            widget->setProperty(name, QVariant());
    }
    return previous;
}

int32_t SetLayeredWindowAttributes(int32_t window, int32_t colorKey, int32_t alpha, int32_t flags) {
    QWidget* widget = layeredWindow(window);
    if (!widget)
        return 0;
    // Stored raw, so GetLayeredWindowAttributes gives back exactly what was passed, even an alpha
    // above 255.
    widget->setProperty(kLayeredKey, colorKey);
    widget->setProperty(kLayeredAlpha, alpha);
    widget->setProperty(kLayeredFlags, flags);
    // Like a BYTE on Windows, only the low 8 bits of alpha count.
    if (flags & LWA_ALPHA)
        LayeredOpacity(*widget).setAlpha(uint8_t(alpha & 0xff));
    else
        LayeredOpacity(*widget).clear();
    // A call with LWA_COLORKEY attaches or re-keys the mask; without it an existing mask is
    // detached and none is created.
    if (flags & LWA_COLORKEY)
        ColorKeyMask::of(*widget).attach(fromColorRef(colorKey));
    else if (ColorKeyMask* mask = ColorKeyMask::find(*widget))
        mask->detach();
    return 1;
}

int32_t GetLayeredWindowAttributes(int32_t window, int32_t* colorKey, int32_t* alpha,
                                   int32_t* flags) {
    QWidget* widget = layeredWindow(window);
    if (!widget)
        return 0;
    // Null out-pointers are skipped, so a caller may ask for any subset.
    if (colorKey)
        *colorKey = widget->property(kLayeredKey).toInt();
    if (alpha)
        *alpha = widget->property(kLayeredAlpha).toInt();
    if (flags)
        *flags = widget->property(kLayeredFlags).toInt();
    return 1;
}

std::optional<QRegion> colorKeyRegion(int32_t window) {
    QWidget* widget = windowFromHandle(window);
    ColorKeyMask* mask = widget ? ColorKeyMask::find(*widget) : nullptr;
    // A mask that exists but is no longer attached counts as no colour key.
    if (!mask || !mask->isAttached())
        return std::nullopt;
    return mask->shownRegion();
}
