/*
 * Saves and restores the pass options through a table of keys. Each key pairs a settings name with
 * a function that turns the option into a stored QVariant and one that parses it back.
 * rememberPassOptions writes every key. recallPassOptions starts from a default PassOptions, reads
 * only the keys the store holds, then resolves combinations that contradict each other. Readers
 * clamp numbers to a range and fall back on a default when a value is not a number, so a
 * hand-edited store still yields options within range.
 */
#include "resizer/remembered_pass.h"

#include <QSettings>
#include <algorithm>

namespace {

// Each remembered value once: its key, how it is stored and how it is read back (checked).
struct Key {
    const char* name;
    QVariant (*stored)(const PassOptions&);
    void (*read)(PassOptions&, const QVariant&);
};

// Converts value to an int. A non-number gives fallback; a number is clamped to low..high. For
// example, "20000" read as longEdge gives 16384, and "abc" gives 0.
int number(const QVariant& value, int fallback, int low, int high) {
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? std::clamp(n, low, high) : fallback;
}

// noneAllowed is passed through to parsePassColour; only the pad colour is read with it set.
void colour(const QVariant& value, QColor* into, bool noneAllowed) {
    parsePassColour(value.toString(), into, noneAllowed);
}

// margin, opacity, spacing, start and step fall back on the option's current value, which at
// recall is the PassOptions default, rather than on 0. frame is clamped to 0..2 before the cast,
// so a stored 5 becomes kind 2. color is stored with QColor::name(), which writes #RRGGBB without
// alpha.
const Key kKeys[] = {
    {"longEdge", [](const PassOptions& o) -> QVariant { return o.longEdge; },
     [](PassOptions& o, const QVariant& v) { o.longEdge = number(v, 0, 0, 16384); }},
    {"shortEdge", [](const PassOptions& o) -> QVariant { return o.shortEdge; },
     [](PassOptions& o, const QVariant& v) { o.shortEdge = number(v, 0, 0, 16384); }},
    {"pad", [](const PassOptions& o) -> QVariant { return o.pad; },
     [](PassOptions& o, const QVariant& v) { o.pad = v.toBool(); }},
    {"padColor", [](const PassOptions& o) -> QVariant { return passColourWord(o.padColour); },
     [](PassOptions& o, const QVariant& v) { colour(v, &o.padColour, true); }},
    {"border", [](const PassOptions& o) -> QVariant { return o.border; },
     [](PassOptions& o, const QVariant& v) { o.border = number(v, 0, 0, 1000); }},
    {"borderColor", [](const PassOptions& o) -> QVariant { return passColourWord(o.borderColour); },
     [](PassOptions& o, const QVariant& v) { colour(v, &o.borderColour, false); }},
    {"composerMark", [](const PassOptions& o) -> QVariant { return o.composerMark; },
     [](PassOptions& o, const QVariant& v) { o.composerMark = v.toBool(); }},
    {"mark", [](const PassOptions& o) -> QVariant { return o.mark.markFile; },
     [](PassOptions& o, const QVariant& v) { o.mark.markFile = v.toString(); }},
    {"text", [](const PassOptions& o) -> QVariant { return o.mark.text; },
     [](PassOptions& o, const QVariant& v) { o.mark.text = v.toString(); }},
    {"corner", [](const PassOptions& o) -> QVariant { return anchorWord(o.mark.anchor); },
     [](PassOptions& o, const QVariant& v) {
         // A word anchorFromWord does not know gives None, which keeps the default corner.
         if (const Anchor anchor = anchorFromWord(v.toString()); anchor != Anchor::None)
             o.mark.anchor = anchor;
     }},
    {"margin", [](const PassOptions& o) -> QVariant { return o.mark.margin; },
     [](PassOptions& o, const QVariant& v) {
         o.mark.margin = number(v, o.mark.margin, 0, 100000);
     }},
    {"markSize", [](const PassOptions& o) -> QVariant { return o.mark.sizePercent; },
     [](PassOptions& o, const QVariant& v) { o.mark.sizePercent = number(v, 0, 0, 100); }},
    {"opacity", [](const PassOptions& o) -> QVariant { return o.mark.opacity; },
     [](PassOptions& o, const QVariant& v) { o.mark.opacity = number(v, o.mark.opacity, 0, 100); }},
    {"font", [](const PassOptions& o) -> QVariant { return o.mark.font; },
     [](PassOptions& o, const QVariant& v) { o.mark.font = v.toString(); }},
    {"color", [](const PassOptions& o) -> QVariant { return o.mark.colour.name(); },
     [](PassOptions& o, const QVariant& v) { colour(v, &o.mark.colour, false); }},
    {"outline", [](const PassOptions& o) -> QVariant { return o.mark.outline; },
     [](PassOptions& o, const QVariant& v) { o.mark.outline = v.toBool(); }},
    {"angle", [](const PassOptions& o) -> QVariant { return o.mark.angle; },
     [](PassOptions& o, const QVariant& v) { o.mark.angle = number(v, 0, -90, 90); }},
    {"tile", [](const PassOptions& o) -> QVariant { return o.mark.tiled; },
     [](PassOptions& o, const QVariant& v) { o.mark.tiled = v.toBool(); }},
    {"spacing", [](const PassOptions& o) -> QVariant { return o.mark.spacing; },
     [](PassOptions& o, const QVariant& v) { o.mark.spacing = number(v, o.mark.spacing, 0, 100); }},
    {"frame", [](const PassOptions& o) -> QVariant { return int(o.frame); },
     [](PassOptions& o, const QVariant& v) { o.frame = FrameKind(number(v, 0, 0, 2)); }},
    {"frameText", [](const PassOptions& o) -> QVariant { return o.frameText; },
     [](PassOptions& o, const QVariant& v) { o.frameText = v.toString(); }},
    {"rename", [](const PassOptions& o) -> QVariant { return o.rename; },
     [](PassOptions& o, const QVariant& v) { o.rename = v.toString(); }},
    {"start", [](const PassOptions& o) -> QVariant { return o.start; },
     [](PassOptions& o, const QVariant& v) { o.start = number(v, o.start, 0, 1000000000); }},
    {"step", [](const PassOptions& o) -> QVariant { return o.step; },
     [](PassOptions& o, const QVariant& v) { o.step = number(v, o.step, 1, 1000000); }},
    {"keepDate", [](const PassOptions& o) -> QVariant { return o.keepDate; },
     [](PassOptions& o, const QVariant& v) { o.keepDate = v.toBool(); }},
};

} // namespace

PassOptions recallPassOptions(QSettings& store) {
    PassOptions options;
    // Keys the store lacks, and keys holding an invalid QVariant, leave the default in place.
    for (const Key& key : kKeys) {
        const QVariant value = store.value(QString::fromLatin1(key.name));
        if (value.isValid())
            key.read(options, value);
    }
    // What the panel itself would make of them: a text frame needs its text, a mark a source.
    if (options.frame == FrameKind::Text && options.frameText.isEmpty())
        options.frame = FrameKind::None;
    // This runs after the check above, so a text frame with no text has already become None here;
    // its stored text is then dropped along with that of any other non-text frame.
    if (options.frame != FrameKind::Text)
        options.frameText.clear();
    // When both a mark file and a mark text were stored, the file wins.
    if (!options.mark.markFile.isEmpty())
        options.mark.text.clear();
    // A mark with no source, as isSet judges it, has all its settings reset, so a remembered
    // corner, size or opacity does not linger without a mark.
    if (!options.mark.isSet())
        options.mark = MarkOptions();
    return options;
}

void rememberPassOptions(QSettings& store, const PassOptions& options) {
    // Every key is written, defaults and empty strings included, so recall reads back exactly
    // these values.
    for (const Key& key : kKeys)
        store.setValue(QString::fromLatin1(key.name), key.stored(options));
}
