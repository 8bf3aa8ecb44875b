#pragma once

#include <QByteArray>

// A small, valid JPEG whose frame header is patched to declare width x height: a picture
// that claims to be far larger than its bytes, for the size refusal.
QByteArray jpegDeclaring(int width, int height);
