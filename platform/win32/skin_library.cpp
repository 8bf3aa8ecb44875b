/*
 * Forwards the skin library's entry points to the given Skin, turning a window handle into its
 * widget first.
 */
#include "platform/win32/skin_library.h"

#include "platform/skin.h"
#include "platform/win32/window_handle.h"

int32_t SkinH_Attach(Skin& skin, const QString& folder) {
    // apply runs only when load succeeds, so a failed load leaves the program's style sheet as it
    // was.
    return skin.load(folder) && skin.apply() ? 1 : 0;
}

int32_t SkinH_SetAero(Skin& skin, int32_t window) {
    QWidget* widget = windowFromHandle(window);
    if (!widget)
        return 0;
    skin.addGlow(*widget);
    return 1;
}

int32_t SkinH_AdjustAero(Skin& skin, int32_t strength, int32_t offsetX, int32_t blur, int32_t hue,
                         int32_t offsetY, int32_t, int32_t, int32_t, int32_t) {
    skin.setGlow({strength, offsetX, blur, hue, offsetY});
    return 1;
}
