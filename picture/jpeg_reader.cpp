#include "picture/jpeg_reader.h"

#include "picture/jpeg_layout.h"
#include "picture/picture_metadata.h"
#include "picture/picture_orientation.h"

#include <QColorSpace>
#include <QIODevice>
#include <QList>
#include <QtEndian>
#include <QtMath>

#include <csetjmp>
#include <cstring>

namespace {

constexpr qint64 kChunk = 64 * 1024;

} // namespace

struct JpegReader::Decode {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    std::jmp_buf failed{};
    QIODevice* device = nullptr;
    bool headerRead = false;
    QByteArray icc;
    QList<std::pair<QString, QString>> texts;
    QImage image; // held here, not on a stack a failure jumps across
    JOCTET buffer[kChunk];
};

namespace {

using Decode = JpegReader::Decode;

Decode& decodeOf(j_common_ptr info) {
    return *static_cast<Decode*>(info->client_data);
}

void failed(j_common_ptr info) {
    std::longjmp(decodeOf(info).failed, 1);
}

// Warnings are only counted: any one of them sends the file to Qt's reader.
void countWarning(j_common_ptr info, int level) {
    if (level < 0)
        ++info->err->num_warnings;
}

void sayNothing(j_common_ptr) {}

void startSource(j_decompress_ptr) {}

boolean fillSource(j_decompress_ptr info) {
    Decode& decode = decodeOf(reinterpret_cast<j_common_ptr>(info));
    const qint64 got = decode.device->read(reinterpret_cast<char*>(decode.buffer), kChunk);
    if (got <= 0) {
        // The data ends before the picture does: an end marker lets libjpeg finish, and the
        // warning keeps this reader from calling the picture clean.
        ++info->err->num_warnings;
        decode.buffer[0] = 0xFF;
        decode.buffer[1] = JPEG_EOI;
        decode.source.next_input_byte = decode.buffer;
        decode.source.bytes_in_buffer = 2;
        return TRUE;
    }
    decode.source.next_input_byte = decode.buffer;
    decode.source.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipSource(j_decompress_ptr info, long count) {
    if (count <= 0)
        return;
    Decode& decode = decodeOf(reinterpret_cast<j_common_ptr>(info));
    jpeg_source_mgr& source = decode.source;
    if (size_t(count) <= source.bytes_in_buffer) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= size_t(count);
        return;
    }
    const qint64 beyond = count - qint64(source.bytes_in_buffer);
    source.bytes_in_buffer = 0;
    // Skipping past the end leaves the next fill to find the end.
    decode.device->skip(beyond);
}

void endSource(j_decompress_ptr) {}

// The EXIF orientation as Qt's reader finds it: in the APP1 blocks taken together, which must
// start with the EXIF head.
QImageIOHandler::Transformations orientationOf(const jpeg_decompress_struct& info) {
    QByteArray exif;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1)
            exif.append(reinterpret_cast<const char*>(marker->data), marker->data_length);
    if (!exif.startsWith(QByteArray("Exif\0\0", 6)))
        return QImageIOHandler::TransformationNone;
    return transformationForExif(exifBlockOrientation(exif));
}

// The ICC profile as Qt's reader takes it: the APP2 blocks that are one, in file order.
QByteArray iccProfileOf(const jpeg_decompress_struct& info) {
    QByteArray profile;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 2 || marker->data_length <= 128 + 4 + kIccBlockHead)
            continue;
        if (std::memcmp(marker->data, kIccSignature, sizeof kIccSignature) == 0)
            profile.append(reinterpret_cast<const char*>(marker->data) + kIccBlockHead,
                           marker->data_length - kIccBlockHead);
    }
    return profile;
}

// The comments, as Qt's reader gives them to the picture's texts (which some writers keep):
// "key: value", or the whole comment as the description.
QList<std::pair<QString, QString>> commentsOf(const jpeg_decompress_struct& info) {
    QList<std::pair<QString, QString>> texts;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_COM)
            continue;
        const QString comment = QString::fromUtf8(reinterpret_cast<const char*>(marker->data),
                                                  qsizetype(marker->data_length));
        const qsizetype colon = comment.indexOf(QLatin1String(": "));
        if (colon < 0 || comment.indexOf(QLatin1Char(' ')) < colon)
            texts.append({QStringLiteral("Description"), comment});
        else
            texts.append({comment.left(colon), comment.mid(colon + 2)});
    }
    return texts;
}

} // namespace

// Made for overwrite: the input buffer is filled before it is read, never zeroed first.
JpegReader::JpegReader(QIODevice* device) : decode_(std::make_unique_for_overwrite<Decode>()) {
    Decode& decode = *decode_;
    decode.device = device;
    decode.info.err = jpeg_std_error(&decode.errors);
    decode.errors.error_exit = failed;
    decode.errors.emit_message = countWarning;
    decode.errors.output_message = sayNothing;
    decode.info.client_data = &decode;
    decode.source.init_source = startSource;
    decode.source.fill_input_buffer = fillSource;
    decode.source.skip_input_data = skipSource;
    decode.source.resync_to_restart = jpeg_resync_to_restart;
    decode.source.term_source = endSource;
}

JpegReader::~JpegReader() {
    // Safe on a structure never created: it is zeroed.
    jpeg_destroy_decompress(&decode_->info);
}

bool JpegReader::readHeader() {
    Decode& decode = *decode_;
    if (setjmp(decode.failed))
        return false;
    jpeg_create_decompress(&decode.info);
    decode.info.src = &decode.source;
    jpeg_save_markers(&decode.info, JPEG_COM, 0xFFFF);
    jpeg_save_markers(&decode.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&decode.info, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&decode.info, TRUE) != JPEG_HEADER_OK || decode.errors.num_warnings > 0)
        return false;
    const jpeg_decompress_struct& info = decode.info;
    if (info.data_precision != 8)
        return false;
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1;
    const bool colour = (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) &&
                        info.num_components == 3;
    if (!grey && !colour)
        return false;
    // The saved blocks go with the decode's memory: taken now.
    transformation_ = orientationOf(info);
    decode.icc = iccProfileOf(info);
    decode.texts = commentsOf(info);
    decode.headerRead = true;
    return true;
}

QSize JpegReader::size() const {
    return {int(decode_->info.image_width), int(decode_->info.image_height)};
}

QImageIOHandler::Transformations JpegReader::transformation() const {
    return transformation_;
}

QImage JpegReader::read(QSize scaledSize) {
    Decode& decode = *decode_;
    if (!decode.headerRead)
        return {};
    decode.headerRead = false; // one read a header
    jpeg_decompress_struct& info = decode.info;
    if (setjmp(decode.failed)) {
        decode.image = QImage();
        return {};
    }
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = grey ? JCS_GRAYSCALE : kQtPixelLayout;
    // The eighth of the size Qt's reader decodes at for this scaled size, the smallest not
    // below it; the rest is smoothed.
    if (scaledSize.isValid() && !scaledSize.isEmpty()) {
        const double factor = qMin(double(info.image_width) / scaledSize.width(),
                                   double(info.image_height) / scaledSize.height());
        info.scale_num = unsigned(qBound(1, qCeil(8 / factor), 8));
        info.scale_denom = 8;
    }
    jpeg_calc_output_dimensions(&info);
    decode.image = QImage(int(info.output_width), int(info.output_height),
                          grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (decode.image.isNull())
        return {};
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = decode.image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    if (decode.errors.num_warnings > 0) {
        decode.image = QImage();
        return {};
    }
    if (info.density_unit == 1) {
        decode.image.setDotsPerMeterX(int(100. * info.X_density / 2.54));
        decode.image.setDotsPerMeterY(int(100. * info.Y_density / 2.54));
    } else if (info.density_unit == 2) {
        decode.image.setDotsPerMeterX(int(100. * info.X_density));
        decode.image.setDotsPerMeterY(int(100. * info.Y_density));
    }
    QImage image = std::move(decode.image);
    if (scaledSize.isValid() && !scaledSize.isEmpty() && scaledSize != image.size())
        image = image.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (const auto& [key, value] : std::as_const(decode.texts))
        image.setText(key, value);
    if (!decode.icc.isEmpty())
        image.setColorSpace(QColorSpace::fromIccProfile(decode.icc));
    return applyTransformation(std::move(image), transformation_);
}
