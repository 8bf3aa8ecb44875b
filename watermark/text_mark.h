#pragma once

#include "watermark/camera_settings.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

// A text watermark: drawn into a picture of its own (transparent around the ink), sized from
// the shorter side of the picture it goes on, so it keeps its proportion on every photo.

enum class TextEffect { None, Outline, Shadow };

struct TextMarkStyle {
    QString text;   // may hold the placeholders below
    QString family; // empty: the program's own face
    // The letters' height (the font's pixel size) in per cent of the picture's shorter side.
    double sizePercent = 5;
    QColor colour{255, 255, 255};
    TextEffect effect = TextEffect::Outline;
    // Degrees, counter-clockwise, -90 to 90.
    int angle = 0;

    bool operator==(const TextMarkStyle&) const = default;
};

// The placeholders a text may hold, as the user types them.
inline constexpr char kFileNamePlaceholder[] = "{文件名}";
inline constexpr char kTodayPlaceholder[] = "{日期}";
inline constexpr char kDateTakenPlaceholder[] = "{拍摄日期}";
inline constexpr char kNumberPlaceholder[] = "{序号}";
// From the photo's EXIF; a value the photo lacks is left out with one space beside it.
inline constexpr char kCameraPlaceholder[] = "{相机}";
inline constexpr char kLensPlaceholder[] = "{镜头}";
inline constexpr char kFocalPlaceholder[] = "{焦距}";
inline constexpr char kAperturePlaceholder[] = "{光圈}";
inline constexpr char kShutterPlaceholder[] = "{快门}";
inline constexpr char kIsoPlaceholder[] = "{ISO}";

// What the placeholders stand for on one picture.
struct PlaceholderValues {
    QString fileName;               // {文件名}: the name without its extension
    QDate today;                    // {日期}
    QDate taken;                    // {拍摄日期}: the EXIF date taken, else the file's date
    bool takenFromFileDate = false; // the picture has no EXIF date: taken is the file's date
    int number = 1;                 // {序号}: 1, 2, 3 ... in the batch's order
    CameraSettings camera;          // {相机} {镜头} {焦距} {光圈} {快门} {ISO}
};

// Whether the text holds any of the camera's placeholders.
bool usesCameraPlaceholders(const QString& text);

// Every "{...}" of the text that is none of the placeholders above, once each, in order of
// first appearance; a lone brace and "{}" are plain text.
QStringList unknownPlaceholders(const QString& text);

// "可用的占位符：{文件名} {日期} {拍摄日期} {序号} {相机} …", for messages.
QString knownPlaceholdersHint();

// Says, once for a whole run, that the pictures named (at least one) have no EXIF date taken
// and {拍摄日期} took their files' dates instead.
QString fileDateNote(const QStringList& names);

// The values for the picture at path, the number-th of its batch; today is the local date.
PlaceholderValues placeholderValuesFor(const QString& path, int number);

// The text with every placeholder above replaced (dates as yyyy-MM-dd); any other brace is
// kept as it is. A camera value the photo lacks takes one space next to it along.
QString expandPlaceholders(const QString& text, const PlaceholderValues& values);

// The face the text is drawn in: the family asked for (the program's own face when empty)
// when it has a glyph for every character of text, else the first installed face that has
// them all (Chinese faces first), else the one asked for. Never merges in glyphs of another
// face, so what it covers is what shows.
QFont textMarkFont(const QString& family, const QString& text);

// Whether the font has a glyph of its own for every character of text (spaces aside).
bool fontCovers(const QFont& font, const QString& text);

// The text (placeholders already expanded) in the style, for a picture whose shorter side is
// shorterSide pixels: ARGB32 premultiplied, just large enough for the ink, outline and
// shadow included. Null for an empty text.
QImage renderTextMark(const TextMarkStyle& style, const QString& text, int shorterSide);

// The picture turned counter-clockwise by angle degrees on a transparent ground just large
// enough to hold it, smoothly; the picture itself when the angle is 0.
QImage rotateMark(const QImage& mark, int angle);
