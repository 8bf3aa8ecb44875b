#pragma once

#include "app/text.h"

#include <QByteArray>
#include <QString>

// Short spellings of the byte texts the dialog tests compare.

// Bytes of a literal, embedded zero bytes included.
template <size_t N> inline QByteArray B(const char (&literal)[N]) {
    return QByteArray(literal, N - 1);
}

inline QByteArray G(const char* utf8) {
    return toGbk(QString::fromUtf8(utf8));
}

inline QByteArray zeros(qsizetype count) {
    return QByteArray(count, '\0');
}
