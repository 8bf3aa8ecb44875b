/*
 * Picks the saved extension for a picture. Known signatures at the start of its bytes are checked
 * first, and the MIME type is looked at only when none of them matches.
 */
#include "picture/picture_extension.h"

QString pictureExtension(const QByteArray& firstBytes, const QString& mimeType) {
    if (firstBytes.startsWith("GIF87a") || firstBytes.startsWith("GIF89a"))
        return QStringLiteral("gif");
    if (firstBytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (firstBytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpg");
    // Parameters such as "; charset=" do not change the type.
    const QString type = mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type == QLatin1String("image/gif"))
        return QStringLiteral("gif");
    if (type == QLatin1String("image/png"))
        return QStringLiteral("png");
    if (type == QLatin1String("image/jpeg") || type == QLatin1String("image/jpg") ||
        type == QLatin1String("image/pjpeg"))
        return QStringLiteral("jpg");
    // Any other type, or an empty one, gives an empty extension.
    return {};
}
