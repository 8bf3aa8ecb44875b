#pragma once

#include <QByteArray>
#include <QColor>
#include <QFrame>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <functional>

// Fixtures for the see-through window: coloured patches, a keyed window named by its handle,
// and waiting for a mask to follow.

// The skin file as the program carries it.
QByteArray skinResource();

// Lets the event loop run until done() holds or a generous limit passes; the caller then
// checks the outcome itself.
bool waitFor(const std::function<bool()>& done);

// A patch of one colour on parent.
QFrame* colouredFrame(QWidget* parent, QRect geometry, QColor colour);

// Two regions that cover the same pixels.
bool sameArea(const QRegion& a, const QRegion& b);

// A small window of one colour, named by its handle, to put patches on.
struct KeyedWindow {
    explicit KeyedWindow(QColor background);
    void makeLayered();

    QWidget window;
    int32_t handle = 0;
};

// What of a colour-keyed window shows; empty for one without a key.
QRegion shown(int32_t handle);
// Whether all of rect shows.
bool covers(int32_t handle, const QRect& rect);
