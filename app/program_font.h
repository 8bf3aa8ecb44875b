#pragma once

#include <QFont>
#include <QString>

// AR PL UMing's Simplified Chinese face (Debian's fonts-arphic-uming): a Ming face with the
// designed face's metrics at 12 pixels.
inline const QString kProgramFace = QStringLiteral("AR PL UMing CN");

// The face the layouts were drawn for: a Song face whose glyphs are 12 pixels high, CJK
// characters 12 pixels wide and Latin ones 6, on a 12-pixel line.
QFont programFont();
