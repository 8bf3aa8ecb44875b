#pragma once

#include "app/runtime.h"

#include <QString>
#include <cstdint>

class Skin;

// Skins the window and makes it layered: writes the skin file SkinH.She into the program's
// folder (a failed write is passed over: the engine then takes whatever copy lies there, or
// its own), attaches the skin, turns on the glass glow for the window, turns the window's
// extended style layered and last sets its colour key, alpha and flags.
// programFolder is where the skin file goes and is looked for; with writeSkin false the file
// there is only read (an installed program's, or one the user put there).
void ApplySkin(Skin& skin, int32_t window, int32_t colorKey, int32_t alpha, int32_t flags,
               const QString& programFolder = GetRunDirectory(), bool writeSkin = true);
