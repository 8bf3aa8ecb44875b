/*
 * Text helpers over GBK bytes with 1-based positions: ToNumber copies a numeric prefix into its
 * own buffer before converting it, and SplitText, FindText and MidText turn 1-based positions into
 * Qt's 0-based calls, clamping out-of-range input instead of failing.
 */
#include "app/text.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cmath>
#include <cstdlib>
#include <string>

double ToNumber(const QByteArray& text) {
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    std::string number;
    if (p < end && (*p == '+' || *p == '-'))
        number += *p++;
    bool digits = false;
    while (p < end && *p >= '0' && *p <= '9') {
        number += *p++;
        digits = true;
    }
    if (p < end && *p == '.') {
        number += *p++;
        while (p < end && *p >= '0' && *p <= '9') {
            number += *p++;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // An exponent is taken only when a digit follows the e and its optional sign; "2e" or "2e+"
    // give 2, and the e is left unread.
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        std::string exponent = "e";
        if (q < end && (*q == '+' || *q == '-'))
            exponent += *q++;
        if (q < end && *q >= '0' && *q <= '9') {
            while (q < end && *q >= '0' && *q <= '9')
                exponent += *q++;
            number += exponent;
        }
    }
    // strtod on a string we built ourselves, so the locale's decimal point cannot differ.
    const double value = std::strtod(number.c_str(), nullptr);
    // A value too large for a double, such as "1e999", comes back from strtod as infinity and
    // becomes 0 here.
    return std::isfinite(value) ? value : 0;
}

double ToNumber(const QString& text) {
    return ToNumber(toGbk(text));
}

int32_t truncateToInt32(double value) {
    // The range test is negated so that NaN, which fails every comparison, also gives 0; 2^63
    // itself is out, since int64 cannot hold it.
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    const int64_t wide = static_cast<int64_t>(value); // truncates toward zero
    // Going through the unsigned types keeps the wrap to the low 32 bits defined; e.g.
    // 4294967297.5 truncates to 4294967297 and keeps 1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

QList<QByteArray> SplitText(const QByteArray& text, const QByteArray& delimiter) {
    QList<QByteArray> pieces;
    if (text.isEmpty())
        return pieces;
    if (delimiter.isEmpty()) {
        pieces.append(text);
        return pieces;
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(delimiter, from);
        if (at < 0) {
            pieces.append(text.mid(from));
            return pieces;
        }
        pieces.append(text.mid(from, at - from));
        from = at + delimiter.size();
    }
}

int FindText(const QByteArray& text, const QByteArray& sought, int start) {
    if (start < 1)
        start = 1;
    if (start > text.size() + 1)
        return -1;
    const qsizetype at = text.indexOf(sought, start - 1);
    return at < 0 ? -1 : static_cast<int>(at) + 1;
}

QByteArray MidText(const QByteArray& text, int start, int length) {
    if (start < 1) {
        // A start before 1 uses up part of the length: start -1, length 5 becomes start 1, length
        // 3, as if the bytes before the text had been taken.
        length -= 1 - start;
        start = 1;
    }
    if (length <= 0 || start > text.size())
        return {};
    return text.mid(start - 1, length);
}

QByteArray ToText(int64_t number) {
    return QByteArray::number(static_cast<qlonglong>(number));
}

QString fromGbk(const QByteArray& bytes) {
    QStringDecoder decoder("GBK");
    return decoder.isValid() ? QString(decoder(bytes)) : QString::fromLatin1(bytes);
}

QByteArray toGbk(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder.isValid() ? QByteArray(encoder(text)) : text.toLatin1();
}
