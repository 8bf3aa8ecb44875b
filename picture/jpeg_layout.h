#pragma once

// What the JPEG reader and writer share of libjpeg's side of Qt's pictures.

#include <QtGlobal>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

// Qt's 32-bit pixels (0xAARRGGBB in the machine's word order) in libjpeg's words: libjpeg
// writes and reads them itself, the fourth byte left alone.
inline constexpr J_COLOR_SPACE kQtPixelLayout =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// An APP2 block of an ICC profile starts with "ICC_PROFILE" and its terminating zero, then the
// block's number and the count of blocks; the profile's bytes follow.
inline constexpr char kIccSignature[] = "ICC_PROFILE";
inline constexpr unsigned kIccBlockHead = sizeof kIccSignature + 2;
