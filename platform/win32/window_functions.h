#pragma once

#include <QRegion>

#include <cstdint>
#include <optional>

class QColor;

// The few window functions of the Windows API the program calls, over Qt windows named by
// their 32-bit handles (window_handle.h). Results follow the Windows conventions; the work
// is done by ColorKeyMask and LayeredOpacity.

constexpr int32_t GWL_EXSTYLE = -20;
constexpr int32_t WS_EX_LAYERED = 0x80000;
constexpr int32_t LWA_COLORKEY = 1;
constexpr int32_t LWA_ALPHA = 2;

// The window's word at index; only the extended style (GWL_EXSTYLE) is kept, 0 otherwise
// and for an unknown window.
int32_t GetWindowLongA(int32_t window, int32_t index);

// Stores the extended style word and gives the previous one; 0 and no change for another
// index or an unknown window. Clearing WS_EX_LAYERED drops the window's colour key and
// opacity, as it does on Windows.
int32_t SetWindowLongA(int32_t window, int32_t index, int32_t newLong);

// Only for a window whose extended style carries WS_EX_LAYERED (else 0 and nothing done).
// With LWA_COLORKEY every pixel of exactly the key colour (a Windows colour value 0x00BBGGRR)
// is neither drawn nor clickable (ColorKeyMask). With LWA_ALPHA the whole window gets the
// opacity alpha / 255 (LayeredOpacity). A flag left out turns its effect off. Gives 1 when
// applied.
int32_t SetLayeredWindowAttributes(int32_t window, int32_t colorKey, int32_t alpha, int32_t flags);

// What SetLayeredWindowAttributes last set on a layered window; 0 for one that is not.
int32_t GetLayeredWindowAttributes(int32_t window, int32_t* colorKey, int32_t* alpha,
                                   int32_t* flags);

// The part of a colour-keyed window that shows, in window coordinates: every pixel that is
// not of the key colour (empty when all are). Nothing for a window without a colour key.
std::optional<QRegion> colorKeyRegion(int32_t window);

// Conversions between Qt colours and Windows colour values (0x00BBGGRR).
int32_t toColorRef(const QColor& color);
QColor fromColorRef(int32_t colorRef);
