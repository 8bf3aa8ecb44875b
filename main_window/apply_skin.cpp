#include "main_window/apply_skin.h"

#include "platform/skin.h"
#include "platform/win32/skin_library.h"
#include "platform/win32/window_functions.h"

void ApplySkin(Skin& skin, int32_t window, int32_t colorKey, int32_t alpha, int32_t flags,
               const QString& programFolder, bool writeSkin) {
    // The engine is part of the program; only its skin file lies next to the program, where
    // a user can swap in another one.
    if (writeSkin)
        WriteFile(programFolder + QLatin1Char('/') + QLatin1String(kSkinFileName), Skin::builtIn());
    SkinH_Attach(skin, programFolder);
    SkinH_SetAero(skin, window);
    SkinH_AdjustAero(skin, 5, 0, 8, 4, 0, 0, 0, 0, 0);
    // The window must be layered before it takes layered attributes.
    const int32_t style = GetWindowLongA(window, GWL_EXSTYLE);
    SetWindowLongA(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, colorKey, alpha, flags);
}
