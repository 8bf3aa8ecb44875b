#include "gif_writer.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

void putLe16(QByteArray& out, int value) {
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Packs 9-bit codes least significant bit first.
class CodeWriter {
public:
    void put(int code) {
        bits_ |= quint32(code) << count_;
        count_ += 9;
        while (count_ >= 8) {
            bytes.append(char(bits_ & 0xff));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void flush() {
        if (count_ > 0)
            bytes.append(char(bits_ & 0xff));
        bits_ = 0;
        count_ = 0;
    }
    QByteArray bytes;

private:
    quint32 bits_ = 0;
    int count_ = 0;
};

} // namespace

QByteArray gifBytes(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    constexpr int kTransparent = 255;
    QList<QRgb> palette;
    QHash<QRgb, int> indexOf;
    QList<int> indices;
    bool anyTransparent = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0) {
                anyTransparent = true;
                indices.append(kTransparent);
                continue;
            }
            const QRgb opaque = pixel | 0xff000000;
            if (!indexOf.contains(opaque)) {
                indexOf.insert(opaque, int(palette.size()));
                palette.append(opaque);
            }
            indices.append(indexOf.value(opaque));
        }
    }
    EXPECT_LE(palette.size(), 255) << "too many colours for the test GIF writer";

    QByteArray out("GIF89a");
    putLe16(out, image.width());
    putLe16(out, image.height());
    out.append(char(0xf7)); // global colour table of 256 entries
    out.append(char(0));
    out.append(char(0));
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    if (anyTransparent) {
        out.append("\x21\xf9\x04\x01\x00\x00", 6);
        out.append(char(kTransparent));
        out.append(char(0));
    }
    out.append(char(0x2c));
    putLe16(out, 0);
    putLe16(out, 0);
    putLe16(out, image.width());
    putLe16(out, image.height());
    out.append(char(0));

    // Literal codes only, with a clear code often enough that the code width stays 9 bits.
    constexpr int kClear = 256, kEnd = 257, kRun = 200;
    CodeWriter codes;
    for (qsizetype i = 0; i < indices.size(); ++i) {
        if (i % kRun == 0)
            codes.put(kClear);
        codes.put(indices[i]);
    }
    codes.put(kEnd);
    codes.flush();
    out.append(char(8)); // minimum code size
    for (qsizetype at = 0; at < codes.bytes.size(); at += 255) {
        const QByteArray block = codes.bytes.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    out.append(char(0x3b));
    return out;
}
