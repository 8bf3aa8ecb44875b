/*
 * Checks which extension is chosen from a picture's first bytes and a MIME type: a known signature
 * wins over the type, a type alone decides only when the bytes say nothing, and no match gives an
 * empty extension.
 */
#include "picture/picture_extension.h"

#include <gtest/gtest.h>

TEST(PictureExtension, FirstBytesFirstThenTheMimeType) {
    const struct {
        QByteArray bytes;
        const char* mime;
        const char* extension;
    } table[] = {
        {"GIF89a\x2c\x01", "text/html", "gif"},
        {"GIF87a", "", "gif"},
        {"\x89PNG\r\n\x1a\n\0\0", "image/jpeg", "png"},
        {"\xff\xd8\xff\xe0\0\x10JFIF", "image/gif", "jpg"},
        {"not a picture", "image/jpeg", "jpg"},
        {"", "Image/PNG; charset=binary", "png"},
        {"", "image/pjpeg", "jpg"},
        {"", " image/gif ", "gif"},
        {"BM\x36\0\0\0", "image/bmp", ""},
        {"\x89PNG", "application/octet-stream", ""},
        {"", "", ""},
    };
    // Types are matched case-insensitively, ignoring parameters and surrounding spaces, as the PNG
    // and GIF rows show.
    for (const auto& row : table)
        EXPECT_EQ(pictureExtension(row.bytes, QString::fromLatin1(row.mime)).toStdString(),
                  row.extension)
            << row.mime;
}
