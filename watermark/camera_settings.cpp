/*
 * Turns a photo's raw EXIF strings into readable camera, lens and exposure texts and joins them
 * into display lines. cameraSettingsFrom reads each tag, parses rationals, drops values that are
 * missing, not numeric or not positive, and formats the rest; exposureLine and cameraLine leave
 * out empty parts when joining.
 */
#include "watermark/camera_settings.h"

#include "picture/picture_metadata.h"

#include <cmath>

namespace {

// An EXIF rational ("18/10") or plain number as a double; NaN when it is neither or divides by
// zero.
double rational(const QString& text) {
    // Only the first space-separated word is parsed: "18/10 x" gives 1.8, "1/0" gives NaN.
    const QString word = text.trimmed().section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const qsizetype slash = word.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        const double value = word.toDouble(&ok);
        return ok ? value : std::nan("");
    }
    bool ok2 = false;
    const double top = word.left(slash).toDouble(&ok);
    const double bottom = word.mid(slash + 1).toDouble(&ok2);
    return ok && ok2 && bottom != 0 ? top / bottom : std::nan("");
}

// 50 -> "50", 1.8 -> "1.8".
QString oneDecimal(double value) {
    // Rounded to one decimal, then ".0" is cut: 50.04 gives "50.0" then "50", and 1.75 gives
    // "1.8".
    QString text = QString::number(std::round(value * 10) / 10, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

bool usable(double value) {
    // Rejects NaN, infinities, zero and negative values.
    return std::isfinite(value) && value > 0;
}

QString joined(const QStringList& parts, const QString& separator) {
    QStringList present;
    for (const QString& part : parts)
        if (!part.isEmpty())
            present << part;
    return present.join(separator);
}

} // namespace

CameraSettings cameraSettingsFrom(const PictureMetadata& metadata) {
    const auto tag = [&metadata](const char* key) {
        return metadata.exif.value(QString::fromLatin1(key)).simplified();
    };
    CameraSettings settings;
    const QString make = tag("Exif.Image.Make");
    const QString model = tag("Exif.Image.Model");
    // Most models already start with their maker's name ("Canon EOS R6").
    if (model.isEmpty())
        settings.camera = make;
    else if (make.isEmpty() ||
             model.startsWith(make.section(QLatin1Char(' '), 0, 0), Qt::CaseInsensitive))
        settings.camera = model;
    else
        settings.camera = make + QLatin1Char(' ') + model;
    settings.lens = tag("Exif.Photo.LensModel");

    if (const double focal = rational(tag("Exif.Photo.FocalLength")); usable(focal))
        settings.focal = oneDecimal(focal) + QStringLiteral("mm");
    if (const double number = rational(tag("Exif.Photo.FNumber")); usable(number))
        settings.aperture = QStringLiteral("f/") + oneDecimal(number);
    if (const double time = rational(tag("Exif.Photo.ExposureTime")); usable(time)) {
        // Below a second, as the camera shows it: 1/125s.
        settings.shutter = time >= 1 ? oneDecimal(time) + QLatin1Char('s')
                                     : QStringLiteral("1/%1s").arg(std::lround(1 / time));
    }
    // The first word of a list of values is taken; PhotographicSensitivity is tried when
    // ISOSpeedRatings is empty, and a non-numeric or zero value gives no ISO.
    QString iso = tag("Exif.Photo.ISOSpeedRatings").section(QLatin1Char(' '), 0, 0);
    if (iso.isEmpty())
        iso = tag("Exif.Photo.PhotographicSensitivity").section(QLatin1Char(' '), 0, 0);
    if (iso.toInt() > 0)
        settings.iso = QString::number(iso.toInt());
    return settings;
}

QString exposureLine(const CameraSettings& settings) {
    // "ISO" is added only to a present value, so a missing ISO leaves no bare label.
    return joined({settings.focal, settings.aperture, settings.shutter,
                   settings.iso.isEmpty() ? QString() : QStringLiteral("ISO") + settings.iso},
                  QStringLiteral(" "));
}

QString cameraLine(const CameraSettings& settings) {
    // Camera and lens are separated by two spaces.
    return joined({settings.camera, settings.lens}, QStringLiteral("  "));
}
