/*
 * Expands the placeholders of a text watermark, finds the ones it does not know, and draws the
 * text as a transparent picture. placeholderValuesFor gathers one picture's values, and
 * expandPlaceholders puts them into the text. textMarkFont picks a face that really has every
 * character, and renderTextMark draws the text with it, turned and with an optional outline or
 * shadow. rotateMark turns a picture mark the same way.
 */
#include "watermark/text_mark.h"

#include "app/program_font.h"
#include "picture/picture_metadata.h"
#include "watermark/date_taken.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cmath>

// When the metadata gives no taken date, the file's modification date stands in and
// takenFromFileDate is set, which fileDateNote can report.
PlaceholderValues placeholderValuesFor(const QString& path, int number) {
    const QFileInfo file(path);
    PlaceholderValues values;
    values.fileName = file.completeBaseName();
    values.today = QDate::currentDate();
    const PictureMetadata metadata = readPictureMetadata(path);
    values.taken = pictureDateTaken(metadata);
    values.camera = cameraSettingsFrom(metadata);
    if (!values.taken.isValid()) {
        values.taken = file.lastModified().date();
        values.takenFromFileDate = true;
    }
    values.number = number;
    return values;
}

QString expandPlaceholders(const QString& text, const PlaceholderValues& values) {
    const auto date = [](const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); };
    const std::pair<QString, QString> words[] = {
        {QString::fromUtf8(kFileNamePlaceholder), values.fileName},
        {QString::fromUtf8(kTodayPlaceholder), date(values.today)},
        {QString::fromUtf8(kDateTakenPlaceholder), date(values.taken)},
        {QString::fromUtf8(kNumberPlaceholder), QString::number(values.number)},
        {QString::fromUtf8(kCameraPlaceholder), values.camera.camera},
        {QString::fromUtf8(kLensPlaceholder), values.camera.lens},
        {QString::fromUtf8(kFocalPlaceholder), values.camera.focal},
        {QString::fromUtf8(kAperturePlaceholder), values.camera.aperture},
        {QString::fromUtf8(kShutterPlaceholder), values.camera.shutter},
        {QString::fromUtf8(kIsoPlaceholder), values.camera.iso},
    };
    // One pass from the left, so a file name that itself reads "{日期}" stays as it is.
    QString expanded;
    expanded.reserve(text.size());
    // At each "{" the words are tried in table order and the first that starts there is used; any
    // other character, an unmatched "{" included, is copied as is.
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == QLatin1Char('{')) {
            for (const auto& [word, value] : words) {
                if (QStringView(text).mid(i).startsWith(word)) {
                    expanded += value;
                    i += word.size();
                    replaced = true;
                    // A missing value leaves no double space behind.
                    if (value.isEmpty()) {
                        // "A {X} B" with X empty: expanded is "A ", the following space is
                        // skipped, giving "A B". "A {X}" ends with the trailing space chopped,
                        // giving "A".
                        if (i < text.size() && text[i] == QLatin1Char(' '))
                            ++i;
                        else if (expanded.endsWith(QLatin1Char(' ')))
                            expanded.chop(1);
                    }
                    break;
                }
            }
        }
        if (!replaced)
            expanded += text[i++];
    }
    return expanded;
}

namespace {

QStringList cameraPlaceholders() {
    return {QString::fromUtf8(kCameraPlaceholder),  QString::fromUtf8(kLensPlaceholder),
            QString::fromUtf8(kFocalPlaceholder),   QString::fromUtf8(kAperturePlaceholder),
            QString::fromUtf8(kShutterPlaceholder), QString::fromUtf8(kIsoPlaceholder)};
}

QStringList knownPlaceholders() {
    return QStringList{
               QString::fromUtf8(kFileNamePlaceholder), QString::fromUtf8(kTodayPlaceholder),
               QString::fromUtf8(kDateTakenPlaceholder), QString::fromUtf8(kNumberPlaceholder)} +
           cameraPlaceholders();
}

} // namespace

// Any camera word anywhere in the text counts, even inside a longer unknown placeholder.
bool usesCameraPlaceholders(const QString& text) {
    for (const QString& word : cameraPlaceholders())
        if (text.contains(word))
            return true;
    return false;
}

QStringList unknownPlaceholders(const QString& text) {
    const QStringList known = knownPlaceholders();
    QStringList unknown;
    // Each "{" is matched with the first "}" after it unless another "{" comes first.
    for (qsizetype open = text.indexOf(QLatin1Char('{')); open >= 0;) {
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        const qsizetype inner = text.indexOf(QLatin1Char('{'), open + 1);
        if (inner >= 0 && inner < close) {
            open = inner;
            continue;
        }
        const QString word = text.mid(open, close - open + 1);
        if (close > open + 1 && !known.contains(word) && !unknown.contains(word))
            unknown.append(word);
        open = text.indexOf(QLatin1Char('{'), close + 1);
    }
    return unknown;
}

QString knownPlaceholdersHint() {
    return QStringLiteral("可用的占位符：") + knownPlaceholders().join(QLatin1Char(' '));
}

QString fileDateNote(const QStringList& names) {
    const QString what = names.size() == 1
                             ? QStringLiteral("“%1”没有 EXIF 拍摄日期").arg(names.first())
                             : QStringLiteral("%1 张图片没有 EXIF 拍摄日期（如“%2”）")
                                   .arg(names.size())
                                   .arg(names.first());
    return QStringLiteral("注意：%1，%2 用的是文件的修改日期。")
        .arg(what, QString::fromUtf8(kDateTakenPlaceholder));
}

bool fontCovers(const QFont& font, const QString& text) {
    // A font that cannot give a raw font counts as covering nothing.
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return false;
    for (const char32_t c : text.toUcs4()) {
        // Spaces need no glyph, so they never make a face fail.
        if (QChar::isSpace(c))
            continue;
        if (!raw.supportsCharacter(c))
            return false;
    }
    return true;
}

QFont textMarkFont(const QString& family, const QString& text) {
    const auto face = [](const QString& name) {
        QFont font = name.isEmpty() ? programFont() : QFont(name);
        // What the face lacks must not be borrowed silently from another one: the check
        // below has to see what really shows.
        font.setStyleStrategy(QFont::NoFontMerging);
        return font;
    };
    const QFont asked = face(family);
    if (fontCovers(asked, text))
        return asked;
    // Simplified Chinese faces are tried first, then every face; when none has every character,
    // the asked face is used anyway.
    QStringList candidates = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    candidates += QFontDatabase::families();
    for (const QString& name : std::as_const(candidates)) {
        const QFont candidate = face(name);
        if (fontCovers(candidate, text))
            return candidate;
    }
    return asked;
}

QImage renderTextMark(const TextMarkStyle& style, const QString& text, int shorterSide) {
    if (text.isEmpty() || shorterSide <= 0)
        return {};
    QFont font = textMarkFont(style.family, text);
    // sizePercent 5 on a 600-pixel shorter side gives 30 pixels; the size is at least 1.
    const int pixelSize = std::max(
        1, int(std::lround(shorterSide * std::clamp(style.sizePercent, 0.0, 100.0) / 100)));
    font.setPixelSize(pixelSize);

    QPainterPath path;
    // addText puts the baseline at y 0, so most of the path lies at negative y; the translate
    // below moves the box's corner to the origin.
    path.addText(0, 0, font, text);
    // At 30 pixels this is about 2.14. The pen below is twice as wide because a stroke lies half
    // inside the glyphs.
    const double outline = std::max(1.0, pixelSize / 14.0);
    const double shadow = std::max(1.0, pixelSize / 14.0);
    QTransform turn;
    // A negative rotation in Qt's y-down space turns the text counter-clockwise on screen.
    turn.rotate(-std::clamp(style.angle, -90, 90));
    path = turn.map(path);

    QRectF ink = path.boundingRect();
    if (ink.isEmpty())
        return {};
    // Room for the outline on every side, and for the shadow below and to the right.
    const double pad = std::ceil(outline) + 1;
    ink.adjust(-pad, -pad, pad + (style.effect == TextEffect::Shadow ? shadow : 0),
               pad + (style.effect == TextEffect::Shadow ? shadow : 0));
    const QRect box = ink.toAlignedRect();
    QImage mark(box.size(), QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-box.topLeft());
    painter.setPen(Qt::NoPen);
    const QColor dark(0, 0, 0, 170);
    if (style.effect == TextEffect::Shadow) {
        painter.setBrush(dark);
        painter.drawPath(path.translated(shadow, shadow));
    } else if (style.effect == TextEffect::Outline) {
        painter.strokePath(path,
                           QPen(dark, 2 * outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    QColor colour = style.colour;
    // The text is drawn fully opaque whatever alpha the chosen colour had.
    colour.setAlpha(255);
    painter.setBrush(colour);
    painter.drawPath(path);
    return mark;
}

QImage rotateMark(const QImage& mark, int angle) {
    // Any multiple of 360, including 0, and a null mark come back unchanged.
    if (angle % 360 == 0 || mark.isNull())
        return mark;
    QTransform turn;
    turn.rotate(-angle);
    // Premultiplied alpha lets the corners that the turn uncovers become transparent rather than
    // filled.
    QImage source = mark.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return source.transformed(turn, Qt::SmoothTransformation);
}
