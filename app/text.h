#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

// Text helpers whose exact semantics the program relies on. Texts are GBK bytes;
// positions are 1-based byte positions and a search that finds nothing gives -1.

// The number at the start of the text (after blanks): optional sign, digits, optional
// fraction and exponent. Text that does not start with a number gives 0.
double ToNumber(const QByteArray& text);
double ToNumber(const QString& text);

// A real stored into a 32-bit integer: truncated toward zero to 64 bits, low 32 bits kept;
// a real outside the signed 64-bit range (or NaN) gives 0.
int32_t truncateToInt32(double value);

// The pieces between delimiters, in order, empty ones (trailing ones too) kept.
// The empty text gives no pieces.
QList<QByteArray> SplitText(const QByteArray& text, const QByteArray& delimiter);

// 1-based byte position of the first occurrence of sought at or after start; -1 if none.
int FindText(const QByteArray& text, const QByteArray& sought, int start = 1);

// length bytes from the 1-based position start; nothing when length is 0 or less.
QByteArray MidText(const QByteArray& text, int start, int length);

QByteArray ToText(int64_t number);

// The edge between GBK bytes and what is shown or typed.
QString fromGbk(const QByteArray& bytes);
QByteArray toGbk(const QString& text);
