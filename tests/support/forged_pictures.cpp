#include "forged_pictures.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

QByteArray jpegDeclaring(int width, int height) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    const qsizetype sof = bytes.indexOf("\xff\xc0");
    EXPECT_GT(sof, 0);
    if (sof <= 0)
        return {};
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xff);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xff);
    return bytes;
}
