/*
 * Builds the layouts' 12-pixel font from kProgramFace, with serif as the fallback hint.
 */
#include "app/program_font.h"

QFont programFont() {
    QFont font(kProgramFace);
    font.setPixelSize(12);
    font.setStyleHint(QFont::Serif);
    return font;
}
