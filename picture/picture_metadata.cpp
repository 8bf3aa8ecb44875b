/*
 * Reads and rewrites picture metadata through Exiv2. Each public function first calls
 * prepareExiv2, then opens the picture from a path or from bytes in memory, and turns any Exiv2
 * exception into a default or zero result or an error text. copyPictureMetadata filters the
 * source's EXIF and writes it, with the ICC profile, into freshly encoded bytes. withoutLocation
 * erases GPS values from EXIF and XMP. The readers return the tags, the profile or the
 * orientation. A write goes to Exiv2's in-memory io, which is then read back whole from its first
 * byte.
 */
#include "picture/picture_metadata.h"

#include <QFile>

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include <mutex>

namespace {

// Exiv2 reads HEIC and AVIF only once asked to; the switch is process-wide.
void prepareExiv2() {
    // call_once runs the three settings exactly once, even when the first calls come from several
    // threads together; every later call returns at once.
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::enableBMFF(true);
        // The XMP toolkit is not safe to start from two threads at once: started here, once.
        Exiv2::XmpParser::initialize();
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
    // Only IFD0 tags count: a tag with a matching name in any other group is kept.
    if (datum.groupName() != "Image")
        return false;
    const std::string name = datum.tagName();
    for (const char* tag : kLayoutTags)
        if (name == tag)
            return true;
    return false;
}

// Covers the tags of the GPSInfo group and also IFD0's GPSTag, the pointer to that group, so the
// two always go together.
bool isGps(const Exiv2::Exifdatum& datum) {
    return datum.groupName() == "GPSInfo" || datum.key() == "Exif.Image.GPSTag";
}

// An XMP location value is an exif-namespace property whose name starts with GPS (rfind at 0 is a
// prefix test), such as GPSLatitude.
bool isGps(const Exiv2::Xmpdatum& datum) {
    return datum.groupName() == "exif" && datum.tagName().rfind("GPS", 0) == 0;
}

int orientationIn(const Exiv2::ExifData& exif) {
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    // 0 stands for no usable orientation: a missing tag, a tag with no values, or a value outside
    // 1 to 8 (9 gives 0).
    if (it == exif.end() || it->count() == 0)
        return 0;
    const long value = it->toLong();
    return value >= 1 && value <= 8 ? int(value) : 0;
}

int orientationOf(Exiv2::Image& image) {
    image.readMetadata();
    return orientationIn(image.exifData());
}

PictureMetadata readFrom(Exiv2::Image& image) {
    PictureMetadata metadata;
    image.readMetadata();
    // readable is set only after readMetadata has returned, so a parse that throws leaves the
    // caller's catch to return an unreadable default. Each EXIF tag is kept as its key and Exiv2's
    // text for its value.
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

// Applies isGps's rule to the text keys: any key of the GPSInfo group, or the GPSTag pointer.
bool PictureMetadata::hasGps() const {
    for (auto it = exif.cbegin(); it != exif.cend(); ++it)
        if (it.key().startsWith(QLatin1String("Exif.GPSInfo.")) ||
            it.key() == QLatin1String("Exif.Image.GPSTag"))
            return true;
    return false;
}

QString copyPictureMetadata(const QString& sourcePath, QByteArray& encoded, MetadataMode mode,
                            QSize outputSize) {
    // Strip returns before Exiv2 is touched, so encoded keeps whatever the encoder wrote.
    if (mode == MetadataMode::Strip)
        return {};
    prepareExiv2();
    try {
        auto source = Exiv2::ImageFactory::open(QFile::encodeName(sourcePath).toStdString());
        source->readMetadata();
        // A copy: the edits below change this list only, never the source file.
        Exiv2::ExifData exif = source->exifData();
        const bool hasIcc = source->iccProfileDefined();
        // Nothing to carry over counts as success, and encoded is left untouched.
        if (exif.empty() && !hasIcc)
            return {};

        Exiv2::ExifThumb(exif).erase();
        // erase returns the iterator after the removed tag, so the loop steps forward only when
        // nothing was removed.
        for (auto it = exif.begin(); it != exif.end();) {
            if (describesSourceLayout(*it) || (mode == MetadataMode::StripGps && isGps(*it)))
                it = exif.erase(it);
            else
                ++it;
        }
        // Orientation and dimensions are written only when some EXIF is left, so a source with
        // just a profile gets no EXIF block made for it.
        if (!exif.empty()) {
            // The pixels were turned upright when they were decoded.
            exif["Exif.Image.Orientation"] = uint16_t(1);
            // Dimensions are rewritten only when the source had them: a 4000×3000 photo saved at
            // 800×600 then says 800 and 600. A source without them gets none added.
            if (exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")) != exif.end()) {
                exif["Exif.Photo.PixelXDimension"] = uint32_t(outputSize.width());
                exif["Exif.Photo.PixelYDimension"] = uint32_t(outputSize.height());
            }
        }

        auto output = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(encoded.constData()), long(encoded.size()));
        // Reading first brings in the output's own metadata, such as a profile the encoder wrote,
        // so iccProfileDefined below can see it.
        output->readMetadata();
        output->setExifData(exif);
        // A profile the encoder already wrote (from the pixels' colour space) is the one kept.
        // Exiv2 damages a WebP file when it adds one, so WebP takes it only from the encoder.
        if (hasIcc && !output->iccProfileDefined() && output->imageType() != Exiv2::ImageType::webp)
            output->setIccProfile(*source->iccProfile(), false);
        output->writeMetadata();
        Exiv2::BasicIo& io = output->io();
        // Rewound so the read-back covers the rewritten file from its first byte.
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(long(io.size()));
        if (written.size_ <= 0)
            return QStringLiteral("元数据写入后文件为空");
        // encoded is replaced only here, after the read-back succeeded.
        encoded = QByteArray(reinterpret_cast<const char*>(written.pData_), int(written.size_));
        return {};
    } catch (const std::exception& error) {
        // Any Exiv2 failure becomes a message carrying Exiv2's own text. encoded has not been
        // assigned yet, so it still holds the picture without metadata.
        return QStringLiteral("元数据无法复制（%1）").arg(QString::fromLocal8Bit(error.what()));
    }
}

PictureMetadata readPictureMetadata(const QString& path) {
    prepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        // A failure to open or to parse gives a default PictureMetadata: readable false, with no
        // tags and no profile.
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

int readExifOrientation(const QString& path) {
    prepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        // Reads the metadata only, never the pixels. Any Exiv2 exception gives 0, the same as
        // having no orientation.
        return orientationOf(*image);
    } catch (const std::exception&) {
        return 0;
    }
}

int readExifOrientation(const QByteArray& bytes) {
    prepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
        return orientationOf(*image);
    } catch (const std::exception&) {
        return 0;
    }
}

namespace {

// Takes the location out of image's metadata; true when there was one.
bool eraseLocation(Exiv2::Image& image) {
    bool found = false;
    Exiv2::ExifData& exif = image.exifData();
    for (auto it = exif.begin(); it != exif.end();) {
        // found is recorded before the erase, because the iterator is then replaced by the one
        // after it.
        found |= isGps(*it);
        it = isGps(*it) ? exif.erase(it) : std::next(it);
    }
    Exiv2::XmpData& xmp = image.xmpData();
    for (auto it = xmp.begin(); it != xmp.end();) {
        found |= isGps(*it);
        it = isGps(*it) ? xmp.erase(it) : std::next(it);
    }
    return found;
}

} // namespace

QByteArray withoutLocation(const QByteArray& bytes) {
    prepareExiv2();
    // Opening and reading sit in one lambda, so that one try covers both while the image outlives
    // that try.
    auto open = [&bytes] {
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
        image->readMetadata();
        return image;
    };
    decltype(open()) image;
    try {
        image = open();
    } catch (const std::exception&) {
        return bytes; // nothing Exiv2 can read, so no location it could find either
    }
    // With no location found, the input comes back as it was, and Exiv2 never rewrites it.
    if (!eraseLocation(*image))
        return bytes;
    // Once a location was found, a failed write or an empty result gives empty bytes, never the
    // original with its location.
    try {
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(long(io.size()));
        if (written.size_ <= 0)
            return {};
        return QByteArray(reinterpret_cast<const char*>(written.pData_), int(written.size_));
    } catch (const std::exception&) {
        return {};
    }
}

int exifBlockOrientation(const QByteArray& block) {
    // The TIFF structure starts with its byte order, a few bytes in at most.
    qsizetype start = -1;
    for (const char* order : {"II*", "MM"}) {
        const qsizetype at = block.indexOf(order);
        if (at >= 0 && at <= 10 && (start < 0 || at < start))
            start = at;
    }
    if (start < 0)
        return 0;
    prepareExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif,
                                  reinterpret_cast<const Exiv2::byte*>(block.constData()) + start,
                                  uint32_t(block.size() - start));
        return orientationIn(exif);
    } catch (const std::exception&) {
        return 0;
    }
}
