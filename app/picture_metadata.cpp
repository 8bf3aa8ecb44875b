#include "app/picture_metadata.h"

#include <QFile>

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include <mutex>

namespace {

// Exiv2 reads HEIC and AVIF only once asked to; the switch is process-wide.
void prepareExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::enableBMFF(true);
        // Exiv2's own warnings about odd tags would reach standard error of the command line.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

// IFD0 tags that describe how the source file stores its pixels (a TIFF source's strips, a
// profile or XMP packet kept inside the EXIF block): meaningless, or harmful, in another file.
bool describesSourceLayout(const Exiv2::Exifdatum& datum) {
    static const char* const kLayoutTags[] = {
        "ImageWidth",
        "ImageLength",
        "BitsPerSample",
        "Compression",
        "PhotometricInterpretation",
        "StripOffsets",
        "SamplesPerPixel",
        "RowsPerStrip",
        "StripByteCounts",
        "PlanarConfiguration",
        "TileWidth",
        "TileLength",
        "TileOffsets",
        "TileByteCounts",
        "SampleFormat",
        "ExtraSamples",
        "Predictor",
        "FillOrder",
        "JPEGTables",
        "JPEGInterchangeFormat",
        "JPEGInterchangeFormatLength",
        "InterColorProfile",
        "XMLPacket",
        "NewSubfileType",
        "SubIFDs",
    };
    if (datum.groupName() != "Image")
        return false;
    const std::string name = datum.tagName();
    for (const char* tag : kLayoutTags)
        if (name == tag)
            return true;
    return false;
}

bool isGps(const Exiv2::Exifdatum& datum) {
    return datum.groupName() == "GPSInfo" || datum.key() == "Exif.Image.GPSTag";
}

PictureMetadata readFrom(Exiv2::Image& image) {
    PictureMetadata metadata;
    image.readMetadata();
    metadata.readable = true;
    for (const Exiv2::Exifdatum& datum : image.exifData())
        metadata.exif.insert(QString::fromStdString(datum.key()),
                             QString::fromStdString(datum.toString()));
    if (image.iccProfileDefined()) {
        const Exiv2::DataBuf* icc = image.iccProfile();
        metadata.icc = QByteArray(reinterpret_cast<const char*>(icc->pData_), int(icc->size_));
    }
    return metadata;
}

} // namespace

bool PictureMetadata::hasGps() const {
    for (auto it = exif.cbegin(); it != exif.cend(); ++it)
        if (it.key().startsWith(QLatin1String("Exif.GPSInfo.")) ||
            it.key() == QLatin1String("Exif.Image.GPSTag"))
            return true;
    return false;
}

QString copyPictureMetadata(const QString& sourcePath, QByteArray& encoded, MetadataMode mode,
                            QSize outputSize) {
    if (mode == MetadataMode::Strip)
        return {};
    prepareExiv2();
    try {
        auto source = Exiv2::ImageFactory::open(QFile::encodeName(sourcePath).toStdString());
        source->readMetadata();
        Exiv2::ExifData exif = source->exifData();
        const bool hasIcc = source->iccProfileDefined();
        if (exif.empty() && !hasIcc)
            return {};

        Exiv2::ExifThumb(exif).erase();
        for (auto it = exif.begin(); it != exif.end();) {
            if (describesSourceLayout(*it) || (mode == MetadataMode::StripGps && isGps(*it)))
                it = exif.erase(it);
            else
                ++it;
        }
        if (!exif.empty()) {
            // The pixels were turned upright when they were decoded.
            exif["Exif.Image.Orientation"] = uint16_t(1);
            if (exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")) != exif.end()) {
                exif["Exif.Photo.PixelXDimension"] = uint32_t(outputSize.width());
                exif["Exif.Photo.PixelYDimension"] = uint32_t(outputSize.height());
            }
        }

        auto output = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(encoded.constData()), long(encoded.size()));
        output->readMetadata();
        output->setExifData(exif);
        // A profile the encoder already wrote (from the pixels' colour space) is the one kept.
        // Exiv2 damages a WebP file when it adds one, so WebP takes it only from the encoder.
        if (hasIcc && !output->iccProfileDefined() && output->imageType() != Exiv2::ImageType::webp)
            output->setIccProfile(*source->iccProfile(), false);
        output->writeMetadata();
        Exiv2::BasicIo& io = output->io();
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(long(io.size()));
        if (written.size_ <= 0)
            return QStringLiteral("元数据写入后文件为空");
        encoded = QByteArray(reinterpret_cast<const char*>(written.pData_), int(written.size_));
        return {};
    } catch (const std::exception& error) {
        return QStringLiteral("元数据无法复制（%1）").arg(QString::fromLocal8Bit(error.what()));
    }
}

PictureMetadata readPictureMetadata(const QString& path) {
    prepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        return readFrom(*image);
    } catch (const std::exception&) {
        return {};
    }
}

PictureMetadata readPictureMetadata(const QByteArray& bytes) {
    prepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
        return readFrom(*image);
    } catch (const std::exception&) {
        return {};
    }
}
