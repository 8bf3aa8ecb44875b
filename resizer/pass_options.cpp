/*
 * Converts between pass colour words and QColor. "none" maps to an invalid QColor, and only when
 * noneAllowed. On a false return *colour is left unchanged.
 */
#include "resizer/pass_options.h"

bool parsePassColour(const QString& word, QColor* colour, bool noneAllowed) {
    if (word == QLatin1String("none")) {
        if (!noneAllowed)
            return false;
        *colour = QColor();
        return true;
    }
    const QColor parsed = QColor::fromString(word);
    if (!parsed.isValid())
        return false;
    *colour = parsed;
    return true;
}

QString passColourWord(const QColor& colour) {
    return colour.isValid() ? colour.name() : QStringLiteral("none");
}
