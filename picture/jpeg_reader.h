#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include <memory>

class QIODevice;

// A JPEG decoded by libjpeg-turbo straight into the picture's own pixel layout. Qt's reader has
// libjpeg write every row as 3-byte RGB and then spreads it into 4-byte pixels; here libjpeg
// writes the 4-byte pixels itself. What comes out is what Qt's reader gives for the same file
// and the same scaled size, pixel for pixel: the same eighth of the size decoded, smoothed the
// rest of the way, turned upright by its EXIF orientation, with its colour profile and density.
//
// It takes only what it reads cleanly: 8-bit grey, YCbCr or RGB pictures without a warning
// from the decoder. Anything else (CMYK, 12-bit, a damaged or cut file) it leaves to Qt's
// reader, which then reads it as it always has.
class JpegReader {
public:
    // device is read from where it stands; the reader does not own it.
    explicit JpegReader(QIODevice* device);
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    // Reads up to the picture's data. False when this reader does not take the file.
    bool readHeader();
    // The stored size, and the turn that brings it upright. After readHeader.
    QSize size() const;
    QImageIOHandler::Transformations transformation() const;
    // The picture, upright; decoded at a reduced size when scaledSize (stored orientation) is
    // valid, and smoothed to exactly that size. Null when the file holds anything but a clean
    // picture, which then goes to Qt's reader.
    QImage read(QSize scaledSize);

    struct Decode;

private:
    std::unique_ptr<Decode> decode_;
    QImageIOHandler::Transformations transformation_ = QImageIOHandler::TransformationNone;
};
