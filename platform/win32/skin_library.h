#pragma once

#include "app/runtime.h"

#include <cstdint>

class Skin;

// The skin library's three entry points, over the program's Skin (platform/skin.h), with
// windows named by their 32-bit handles (window_handle.h). Results are 1 for done, 0 for
// not.

// Loads SkinH.She from folder (the program's folder unless told otherwise), else the skin's
// built-in copy, and applies it to the whole program. Attaching the skin in use changes
// nothing.
int32_t SkinH_Attach(Skin& skin, const QString& folder = GetRunDirectory());

// Turns the glass glow on for that window: every label of it stands on a glass plate, an
// opaque shape of the glow colour (laid over deep navy) reaching a little past its text. Over a
// see-through background the plate keeps the text readable on light and dark desktops alike
// and leaves no pixel near the key colour at its rim. The glow uses the parameters of the last
// SkinH_AdjustAero call (by default 5, 0, 8, 4, 0, 0, 0, 0, 0). Gives 0 for an unknown window.
int32_t SkinH_SetAero(Skin& skin, int32_t window);

// The glow's parameters, for every window that has it (GlowParameters, brought into range);
// reserved1..reserved4 are not used, give 0.
int32_t SkinH_AdjustAero(Skin& skin, int32_t strength, int32_t offsetX, int32_t blur, int32_t hue,
                         int32_t offsetY, int32_t reserved1, int32_t reserved2, int32_t reserved3,
                         int32_t reserved4);
