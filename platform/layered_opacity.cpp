/*
 * Maps a layered window's alpha byte onto Qt window opacity.
 */
#include "platform/layered_opacity.h"

#include <QWidget>

void LayeredOpacity::setAlpha(uint8_t alpha) {
    window_.setWindowOpacity(alpha / 255.0);
}

void LayeredOpacity::clear() {
    window_.setWindowOpacity(1.0);
}
