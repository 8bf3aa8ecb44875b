#include "picture/jpeg_writer.h"

#include "picture/jpeg_layout.h"

#include <QColorSpace>
#include <QtMath>

#include <csetjmp>
#include <cstdlib>

namespace {

constexpr int kMaxMarker = 65533;

struct Encode {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_destination_mgr destination{};
    std::jmp_buf failed{};
    JOCTET* bytes = nullptr; // what is written so far; grown with realloc, never throwing
    size_t capacity = 0;

    ~Encode() {
        jpeg_destroy_compress(&info);
        std::free(bytes);
    }
};

Encode& encodeOf(j_compress_ptr info) {
    return *static_cast<Encode*>(info->client_data);
}

void failed(j_common_ptr info) {
    std::longjmp(static_cast<Encode*>(info->client_data)->failed, 1);
}

// Room for `capacity` bytes, those written kept; a failure ends the encode.
void grow(j_compress_ptr info, size_t capacity) {
    Encode& encode = encodeOf(info);
    const size_t written = encode.capacity - encode.destination.free_in_buffer;
    auto* bytes = static_cast<JOCTET*>(std::realloc(encode.bytes, capacity));
    if (!bytes)
        failed(reinterpret_cast<j_common_ptr>(info));
    encode.bytes = bytes;
    encode.capacity = capacity;
    encode.destination.next_output_byte = bytes + written;
    encode.destination.free_in_buffer = capacity - written;
}

void startDestination(j_compress_ptr info) {
    Encode& encode = encodeOf(info);
    encode.capacity = 0;
    encode.destination.free_in_buffer = 0;
    grow(info, 256 * 1024);
}

boolean emptyDestination(j_compress_ptr info) {
    // libjpeg calls this with the whole buffer full, whatever free_in_buffer says.
    Encode& encode = encodeOf(info);
    encode.destination.free_in_buffer = 0;
    grow(info, encode.capacity * 2);
    return TRUE;
}

void endDestination(j_compress_ptr) {}

void sayNothing(j_common_ptr) {}

// The density as Qt's writer gives it: in dots an inch when the picture's is a whole number
// of them, or nearer one than it is to whole dots a centimetre.
void setDensity(jpeg_compress_struct& info, const QImage& image) {
    const qreal inchX = image.dotsPerMeterX() * 2.54 / 100.;
    const qreal inchY = image.dotsPerMeterY() * 2.54 / 100.;
    const qreal offInch = qAbs(inchX - qRound(inchX)) + qAbs(inchY - qRound(inchY));
    const qreal offCm = (qAbs(image.dotsPerMeterX() / 100. - qRound(image.dotsPerMeterX() / 100.)) +
                         qAbs(image.dotsPerMeterY() / 100. - qRound(image.dotsPerMeterY() / 100.))) *
                        2.54;
    if (offInch < offCm) {
        info.density_unit = 1;
        info.X_density = UINT16(qRound(inchX));
        info.Y_density = UINT16(qRound(inchY));
    } else {
        info.density_unit = 2;
        info.X_density = UINT16((image.dotsPerMeterX() + 50) / 100);
        info.Y_density = UINT16((image.dotsPerMeterY() + 50) / 100);
    }
}

// The picture's texts, a comment each ("key: value"), in the order of their keys.
void writeTexts(jpeg_compress_struct& info, const QImage& image) {
    for (const QString& key : image.textKeys()) {
        QByteArray comment = key.toUtf8();
        if (!comment.isEmpty())
            comment += ": ";
        comment += image.text(key).toUtf8();
        if (comment.size() > kMaxMarker)
            comment.truncate(kMaxMarker);
        jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.constData()),
                          unsigned(comment.size()));
    }
}

// The colour profile in APP2 blocks, each with the ICC head, its number and the count.
void writeProfile(jpeg_compress_struct& info, const QImage& image) {
    const QByteArray profile = image.colorSpace().iccProfile();
    if (profile.isEmpty())
        return;
    const QByteArray head(kIccSignature, sizeof kIccSignature);
    constexpr qsizetype kPart = kMaxMarker - kIccBlockHead;
    const qsizetype parts = (profile.size() + kPart - 1) / kPart;
    for (qsizetype part = 0; part < parts; ++part) {
        const QByteArray block = head + char(part + 1) + char(parts) +
                                 profile.mid(part * kPart, kPart);
        jpeg_write_marker(&info, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(block.constData()),
                          unsigned(block.size()));
    }
}

// libjpeg's words for the picture's pixels: the colour space and bytes a pixel; none for a
// format it is not given.
std::pair<J_COLOR_SPACE, int> pixelsOf(QImage::Format format) {
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return {kQtPixelLayout, 4};
    case QImage::Format_RGB888:
        return {JCS_RGB, 3};
    case QImage::Format_Grayscale8:
        return {JCS_GRAYSCALE, 1};
    default:
        return {JCS_UNKNOWN, 0};
    }
}

} // namespace

std::optional<QByteArray> writeJpeg(const QImage& image, int quality, bool fittedTables) {
    const auto [space, components] = pixelsOf(image.format());
    if (components == 0)
        return std::nullopt;
    if (image.isNull())
        return std::nullopt;

    Encode encode;
    jpeg_compress_struct& info = encode.info;
    info.err = jpeg_std_error(&encode.errors);
    encode.errors.error_exit = failed;
    encode.errors.output_message = sayNothing;
    info.client_data = &encode;
    if (setjmp(encode.failed))
        return std::nullopt;
    jpeg_create_compress(&info);
    encode.destination.init_destination = startDestination;
    encode.destination.empty_output_buffer = emptyDestination;
    encode.destination.term_destination = endDestination;
    info.dest = &encode.destination;
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    setDensity(info, image);
    if (fittedTables)
        info.optimize_coding = TRUE;
    jpeg_set_quality(&info, quality >= 0 ? qMin(quality, 100) : 75, TRUE);
    jpeg_start_compress(&info, TRUE);
    writeTexts(info, image);
    if (space != JCS_GRAYSCALE)
        writeProfile(info, image);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    const size_t length = encode.capacity - encode.destination.free_in_buffer;
    return QByteArray(reinterpret_cast<const char*>(encode.bytes), qsizetype(length));
}
