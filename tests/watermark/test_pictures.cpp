/*
 * Small helpers for the watermark tests: a one-colour ARGB32 picture, saving a picture into a
 * temporary folder and failing the test when the write fails, and a per-channel colour comparison.
 */
#include "test_pictures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

QImage SolidPicture(QSize size, QColor colour) {
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

QString SavePicture(const QTemporaryDir& dir, const QString& name, const QImage& picture) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(picture.save(path)) << name.toStdString();
    return path;
}

// Only red, green and blue are compared; alpha is ignored.
bool Near(QColor actual, QColor expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}
