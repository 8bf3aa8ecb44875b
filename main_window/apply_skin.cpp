#include "main_window/apply_skin.h"

#include "platform/skin_engine.h"
#include "platform/win32_window.h"

void ApplySkin(int32_t window, int32_t colorKey, int32_t alpha, int32_t flags,
               const QString& programFolder) {
    // The engine is part of the program; only its skin file lies next to the program, where
    // a user can swap in another one.
    WriteFile(programFolder + QLatin1Char('/') + QLatin1String(kSkinFileName), BuiltInSkin());
    SkinH_Attach(programFolder);
    SkinH_SetAero(window);
    SkinH_AdjustAero(5, 0, 8, 4, 0, 0, 0, 0, 0);
    // The window must be layered before it takes layered attributes.
    const int32_t style = GetWindowLongA(window, GWL_EXSTYLE);
    SetWindowLongA(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, colorKey, alpha, flags);
}
