/*
 * Stores and restores the composer's settings under one group of a QSettings store, through one
 * table of keys that pairs each value's writer with its reader. recall starts from a default
 * ComposerSettings and lets each key present in the store overwrite its field. Its readers clamp
 * numbers to their ranges or ignore values that do not parse. remember writes every key from the
 * current settings, and forget removes the whole group. Reading any text-style key creates a text
 * style, which is dropped again when its text ends up empty.
 */
#include "watermark/composer_settings.h"

#include <QSettings>
#include <algorithm>

namespace {

const char* const kGroup = "watermark";

// Each remembered value once: its key, how it is stored and how it is read back (checked).
struct Key {
    const char* name;
    QVariant (*stored)(const ComposerSettings&);
    void (*read)(ComposerSettings&, const QVariant&);
};

// Reads an integer clamped into [low, high]; a value that does not convert yields fallback, so
// "150" for transparency gives 100 while "abc" keeps the current value.
int number(const QVariant& value, int fallback, int low, int high) {
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? std::clamp(n, low, high) : fallback;
}

// The text style's values; a text mark exists when its text is not empty.
TextMarkStyle& style(ComposerSettings& s) {
    // Creating the style on first touch means that reading font, size and the like makes a text
    // mark even without text; recall removes it afterwards.
    if (!s.textMark)
        s.textMark.emplace();
    return *s.textMark;
}
// With no text mark, the default style's values are written, so each style key is stored either
// way.
TextMarkStyle styleOf(const ComposerSettings& s) {
    return s.textMark.value_or(TextMarkStyle{});
}

const Key kKeys[] = {
    {"markPicture", [](const ComposerSettings& s) -> QVariant { return s.markPicture; },
     [](ComposerSettings& s, const QVariant& v) { s.markPicture = v.toString(); }},
    {"text",
     [](const ComposerSettings& s) -> QVariant {
         // No text mark is stored as an empty string, which recall reads back as no text mark.
         return s.textMark ? s.textMark->text : QString();
     },
     [](ComposerSettings& s, const QVariant& v) { style(s).text = v.toString(); }},
    {"font", [](const ComposerSettings& s) -> QVariant { return styleOf(s).family; },
     [](ComposerSettings& s, const QVariant& v) { style(s).family = v.toString(); }},
    {"size", [](const ComposerSettings& s) -> QVariant { return styleOf(s).sizePercent; },
     [](ComposerSettings& s, const QVariant& v) {
         bool ok = false;
         const double size = v.toDouble(&ok);
         // A size that fails to parse, or is zero or negative, leaves the default size.
         if (ok && size > 0)
             style(s).sizePercent = size;
     }},
    {"colour", [](const ComposerSettings& s) -> QVariant { return styleOf(s).colour.name(); },
     [](ComposerSettings& s, const QVariant& v) {
         const QColor colour = QColor::fromString(v.toString());
         if (colour.isValid())
             style(s).colour = colour;
     }},
    {"effect", [](const ComposerSettings& s) -> QVariant { return int(styleOf(s).effect); },
     [](ComposerSettings& s, const QVariant& v) {
         // Falls back to the default style's effect when not a number, and is clamped to 0..2.
         style(s).effect = TextEffect(number(v, int(TextMarkStyle{}.effect), 0, 2));
     }},
    {"angle", [](const ComposerSettings& s) -> QVariant { return styleOf(s).angle; },
     [](ComposerSettings& s, const QVariant& v) { style(s).angle = number(v, 0, -90, 90); }},
    {"transparency", [](const ComposerSettings& s) -> QVariant { return s.transparency; },
     [](ComposerSettings& s, const QVariant& v) {
         s.transparency = number(v, s.transparency, 0, 100);
     }},
    {"anchor", [](const ComposerSettings& s) -> QVariant { return anchorWord(s.anchor); },
     [](ComposerSettings& s, const QVariant& v) { s.anchor = anchorFromWord(v.toString()); }},
    {"margin", [](const ComposerSettings& s) -> QVariant { return s.margin; },
     [](ComposerSettings& s, const QVariant& v) { s.margin = number(v, s.margin, 0, 100000); }},
    {"tile", [](const ComposerSettings& s) -> QVariant { return s.tile; },
     [](ComposerSettings& s, const QVariant& v) { s.tile = v.toBool(); }},
    {"tileSpacing", [](const ComposerSettings& s) -> QVariant { return s.tileSpacing; },
     [](ComposerSettings& s, const QVariant& v) {
         s.tileSpacing = number(v, s.tileSpacing, 0, 100);
     }},
    {"tileAngle", [](const ComposerSettings& s) -> QVariant { return s.tileAngle; },
     [](ComposerSettings& s, const QVariant& v) { s.tileAngle = number(v, s.tileAngle, -90, 90); }},
    {"saveFormat", [](const ComposerSettings& s) -> QVariant { return s.saveFormat; },
     [](ComposerSettings& s, const QVariant& v) {
         // Clamped to the SaveFormatEntry range, kDesignedDialog through kSaveWebP.
         s.saveFormat = number(v, s.saveFormat, kDesignedDialog, kSaveWebP);
     }},
    {"quality", [](const ComposerSettings& s) -> QVariant { return s.quality; },
     [](ComposerSettings& s, const QVariant& v) { s.quality = number(v, s.quality, 1, 100); }},
    {"batchFormat", [](const ComposerSettings& s) -> QVariant { return s.batchFormat; },
     [](ComposerSettings& s, const QVariant& v) {
         s.batchFormat = number(v, s.batchFormat, 0, 3);
     }},
    {"metadata", [](const ComposerSettings& s) -> QVariant { return s.batchMetadata; },
     [](ComposerSettings& s, const QVariant& v) {
         s.batchMetadata = number(v, s.batchMetadata, 0, 1);
     }},
    {"background", [](const ComposerSettings& s) -> QVariant { return s.background; },
     [](ComposerSettings& s, const QVariant& v) {
         // An empty size or rect is not read back, so the default empty place stays.
         if (const QSize size = v.toSize(); !size.isEmpty())
             s.background = size;
     }},
    {"placed", [](const ComposerSettings& s) -> QVariant { return s.placed; },
     [](ComposerSettings& s, const QVariant& v) {
         if (const QRect rect = v.toRect(); !rect.isEmpty())
             s.placed = rect;
     }},
};

} // namespace

ComposerSettings ComposerSettings::recall(QSettings& store) {
    ComposerSettings settings;
    store.beginGroup(QString::fromLatin1(kGroup));
    // A key absent from the store gives an invalid QVariant and leaves the start value.
    for (const Key& key : kKeys) {
        const QVariant value = store.value(QString::fromLatin1(key.name));
        if (value.isValid())
            key.read(settings, value);
    }
    store.endGroup();
    // Any style key creates textMark while reading, so an empty text here means no text mark was
    // remembered.
    if (settings.textMark && settings.textMark->text.isEmpty())
        settings.textMark.reset();
    return settings;
}

void ComposerSettings::remember(QSettings& store) const {
    store.beginGroup(QString::fromLatin1(kGroup));
    for (const Key& key : kKeys)
        store.setValue(QString::fromLatin1(key.name), key.stored(*this));
    store.endGroup();
}

void ComposerSettings::forget(QSettings& store) {
    store.remove(QString::fromLatin1(kGroup));
}
