#pragma once

#include <QString>
#include <QStringList>

struct PictureMetadata;

// What a photo's EXIF says about how it was taken, as a person reads it; each empty when the
// photo does not say.
struct CameraSettings {
    QString camera;   // "Canon EOS R6": the model, the maker before it unless the model names it
    QString lens;     // "RF24-105mm F4 L IS USM"
    QString focal;    // "50mm"
    QString aperture; // "f/1.8"
    QString shutter;  // "1/125s", "2s"
    QString iso;      // "100"

    bool any() const {
        return !(camera.isEmpty() && lens.isEmpty() && focal.isEmpty() && aperture.isEmpty() &&
                 shutter.isEmpty() && iso.isEmpty());
    }
    bool operator==(const CameraSettings&) const = default;
};

CameraSettings cameraSettingsFrom(const PictureMetadata& metadata);

// The exposure as a frame shows it: "50mm f/1.8 1/125s ISO100", what is missing left out.
QString exposureLine(const CameraSettings& settings);
// The camera and its lens: "Canon EOS R6  RF50mm F1.8", what is missing left out.
QString cameraLine(const CameraSettings& settings);
