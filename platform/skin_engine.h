#pragma once

#include "app/runtime.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// The program's skin engine, linked into the program. A skin file (SkinH.She) is a Qt style
// sheet in UTF-8; the engine applies it to the whole program. Windows named by their 32-bit
// handles (app/window_handle.h). Results are 1 for done, 0 for not.

// The skin file's name in the program's folder.
inline constexpr char kSkinFileName[] = "SkinH.She";

// The engine's own copy of the skin, used when the folder holds no usable skin file.
QByteArray BuiltInSkin();

// Loads SkinH.She from folder (the program's folder unless told otherwise) and applies it to
// the whole program. A file that is missing, empty, not UTF-8 text or unreasonably large is
// passed over for the built-in copy. Attaching the skin already in use changes nothing.
int32_t SkinH_Attach(const QString& folder = GetRunDirectory());

// Turns the glass glow on for that window: every label of it stands on a glass plate, an
// opaque shape of the glow colour (laid over deep navy) reaching a little past its text. Over a
// see-through background the plate keeps the text readable on light and dark desktops alike
// and leaves no pixel near the key colour at its rim. The glow
// uses the parameters of the last SkinH_AdjustAero call (by default 5, 0, 8, 4, 0, 0, 0, 0, 0).
// Gives 0 for an unknown window.
int32_t SkinH_SetAero(int32_t window);

// The glow's parameters, for every window that has it:
//   strength  0..10, the halo's opacity in tenths; 0 takes the halo away
//   offsetX   horizontal shift of the halo in pixels, -16..16
//   blur      the halo's blur radius in pixels, 0..32
//   hue       the halo's colour, in eighths of the colour circle from red (0 red, 2 green-
//             yellow, 4 cyan, 6 violet); taken modulo 8
//   offsetY   vertical shift of the halo in pixels, -16..16
//   reserved1..reserved4  not used; give 0
// Values out of range are brought to the nearest end.
int32_t SkinH_AdjustAero(int32_t strength, int32_t offsetX, int32_t blur, int32_t hue,
                         int32_t offsetY, int32_t reserved1, int32_t reserved2, int32_t reserved3,
                         int32_t reserved4);
