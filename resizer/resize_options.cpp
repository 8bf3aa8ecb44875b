/*
 * Turns the resizer's option enums into fixed words and back, reads and writes sizes as "WxH", and
 * stores a whole ResizeOptions in settings. Each enum has one table of value-word pairs, and both
 * its word function and its parse function use that table, so the two directions always agree.
 * Loading starts from a default-built ResizeOptions and overwrites a field only when the stored
 * value is read and understood. Saving writes every field back as a word, number or flag, with the
 * pass options handled inside the same group.
 */
#include "resizer/resize_options.h"

#include "resizer/remembered_pass.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

// A linear search of the table. A value that is not listed yields an empty string, which parseWord
// rejects, because every word in the tables is non-empty.
template <class Enum, size_t N>
QString wordOf(Enum value, const std::pair<Enum, const char*> (&table)[N]) {
    for (const auto& [v, word] : table)
        if (v == value)
            return QString::fromLatin1(word);
    return {};
}

// Matches the whole word, with case counting. When nothing matches, *value is left untouched, and
// loadResizeOptions relies on that to keep a default.
template <class Enum, size_t N>
bool parseWord(const QString& word, Enum* value, const std::pair<Enum, const char*> (&table)[N]) {
    for (const auto& [v, w] : table)
        if (word == QLatin1String(w)) {
            *value = v;
            return true;
        }
    return false;
}

const std::pair<ResizeMode, const char*> kModes[] = {
    {ResizeMode::Stretch, "stretch"}, {ResizeMode::Fit, "fit"}, {ResizeMode::Fill, "fill"}};
const std::pair<OutputFormat, const char*> kFormats[] = {{OutputFormat::Jpeg, "jpeg"},
                                                         {OutputFormat::Png, "png"},
                                                         {OutputFormat::Webp, "webp"},
                                                         {OutputFormat::Same, "same"}};
// "keep" is in several tables, but each parse function searches only its own table, so the word is
// never ambiguous.
const std::pair<OutputNames, const char*> kNames[] = {{OutputNames::Number, "number"},
                                                      {OutputNames::Keep, "keep"}};
const std::pair<ExistingFiles, const char*> kExisting[] = {{ExistingFiles::Replace, "replace"},
                                                           {ExistingFiles::Keep, "keep"}};
const std::pair<MetadataMode, const char*> kMetadata[] = {{MetadataMode::Strip, "strip"},
                                                          {MetadataMode::Keep, "keep"},
                                                          {MetadataMode::StripGps, "strip-gps"}};

} // namespace

QString modeWord(ResizeMode mode) {
    return wordOf(mode, kModes);
}
QString formatWord(OutputFormat format) {
    return wordOf(format, kFormats);
}
QString namesWord(OutputNames names) {
    return wordOf(names, kNames);
}
QString existingWord(ExistingFiles existing) {
    return wordOf(existing, kExisting);
}
QString metadataWord(MetadataMode metadata) {
    return wordOf(metadata, kMetadata);
}
bool parseMode(const QString& word, ResizeMode* mode) {
    return parseWord(word, mode, kModes);
}
bool parseFormat(const QString& word, OutputFormat* format) {
    return parseWord(word, format, kFormats);
}
bool parseNames(const QString& word, OutputNames* names) {
    return parseWord(word, names, kNames);
}
bool parseExisting(const QString& word, ExistingFiles* existing) {
    return parseWord(word, existing, kExisting);
}
bool parseMetadata(const QString& word, MetadataMode* metadata) {
    return parseWord(word, metadata, kMetadata);
}

// Nine digits at most per side keep toInt within int range. Zero sides still match the pattern and
// are refused below. Example: " 1280 × 720 " gives 1280x720, while "0x5" and "12x" return false.
bool parseSize(const QString& word, QSize* size) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,9})\\s*[xX*×]\\s*(\\d{1,9})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(word);
    if (!match.hasMatch())
        return false;
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    if (width <= 0 || height <= 0)
        return false;
    *size = QSize(width, height);
    return true;
}

QString sizeWord(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// Splits on runs of ASCII or full-width commas and semicolons, or on whitespace, dropping empty
// pieces, so blank text gives an empty list and true. *sizes is written only when every piece
// parses. Example: "1280x720, 3x" leaves *sizes as it was and sets *bad to "3x". Duplicates are
// kept.
bool parseSizeList(const QString& text, QList<QSize>* sizes, QString* bad) {
    static const QRegularExpression separators(QStringLiteral("[,;，；\\s]+"));
    QList<QSize> parsed;
    for (const QString& word : text.split(separators, Qt::SkipEmptyParts)) {
        QSize size;
        if (!parseSize(word, &size)) {
            *bad = word;
            return false;
        }
        parsed.append(size);
    }
    *sizes = parsed;
    return true;
}

// Every key below is relative to "resize/options", and recallPassOptions is called while that
// group is still open.
ResizeOptions loadResizeOptions(QSettings& store) {
    ResizeOptions options;
    store.beginGroup(QStringLiteral("resize/options"));
    parseMode(store.value(QStringLiteral("mode")).toString(), &options.mode);
    options.enlarge = store.value(QStringLiteral("enlarge"), options.enlarge).toBool();
    parseFormat(store.value(QStringLiteral("format")).toString(), &options.format);
    // An out-of-range stored quality such as 0 or 150 keeps the default 75 rather than being
    // clamped. A negative maxKb, by contrast, is clamped to 0, which means no size target.
    const int quality = store.value(QStringLiteral("quality"), options.quality).toInt();
    if (quality >= 1 && quality <= 100)
        options.quality = quality;
    options.maxKb = qMax(0, store.value(QStringLiteral("maxKb"), 0).toInt());
    parseNames(store.value(QStringLiteral("names")).toString(), &options.names);
    parseExisting(store.value(QStringLiteral("existing")).toString(), &options.existing);
    options.allFormats = store.value(QStringLiteral("allFormats"), false).toBool();
    options.recursive = store.value(QStringLiteral("recursive"), false).toBool();
    parseMetadata(store.value(QStringLiteral("metadata")).toString(), &options.metadata);
    QString bad;
    QList<QSize> sizes;
    // A stored list with any unreadable size is dropped whole, leaving no extra sizes.
    if (parseSizeList(store.value(QStringLiteral("sizes")).toString(), &sizes, &bad))
        options.extraSizes = sizes;
    options.pass = recallPassOptions(store);
    store.endGroup();
    return options;
}

void saveResizeOptions(QSettings& store, const ResizeOptions& options) {
    store.beginGroup(QStringLiteral("resize/options"));
    store.setValue(QStringLiteral("mode"), modeWord(options.mode));
    store.setValue(QStringLiteral("enlarge"), options.enlarge);
    store.setValue(QStringLiteral("format"), formatWord(options.format));
    store.setValue(QStringLiteral("quality"), options.quality);
    store.setValue(QStringLiteral("maxKb"), options.maxKb);
    store.setValue(QStringLiteral("names"), namesWord(options.names));
    store.setValue(QStringLiteral("existing"), existingWord(options.existing));
    store.setValue(QStringLiteral("allFormats"), options.allFormats);
    store.setValue(QStringLiteral("recursive"), options.recursive);
    store.setValue(QStringLiteral("metadata"), metadataWord(options.metadata));
    QStringList sizes;
    for (QSize size : options.extraSizes)
        sizes << sizeWord(size);
    // The sizes are joined by spaces, which parseSizeList splits on, so a saved list loads back
    // unchanged.
    store.setValue(QStringLiteral("sizes"), sizes.join(QLatin1Char(' ')));
    rememberPassOptions(store, options.pass);
    store.endGroup();
}

// The key spells out the "resize/options" path itself, beside the options stored in that group.
QString loadLastPreset(QSettings& store) {
    return store.value(QStringLiteral("resize/options/preset")).toString();
}

void saveLastPreset(QSettings& store, const QString& name) {
    store.setValue(QStringLiteral("resize/options/preset"), name);
}
