#pragma once

#include "resizer/resize_options.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// What a zorvelta resize command line, or a preset, asks for.
struct ResizeRequest {
    int width = 670;
    int height = 990;
    int strip = 40;     // 0 with --size or an edge, and with fit or fill unless --strip was given
    QList<QSize> sizes; // every W x H to make: --size, or else --width x --height
    ResizeOptions options;
    QString source;
    QStringList pictures; // pictures named in place of the source folder
    QString target;
    QString savePreset;        // --save-preset NAME: the options are saved, nothing is run
    QString presetDescription; // --description, with --save-preset
    QStringList optionWords;   // the words that gave the options (presets expanded)
    bool listPresets = false;
};

// --preset NAME replaced by the preset's words, in place, so options after it override it; of
// the options that exclude each other (the sizes, --mark and --text, --frame and
// --frame-text) the preset's are dropped when the command line gives one of the same kind.
// Words for the user in *error for a preset there is none of.
QStringList expandPresets(const QStringList& words, QString* error);

// Reads the words (presets expanded) into *request; the first problem in the user's words.
// With folders, the source folder and the target folder must be there, or pictures and then the
// target folder (unless saving or listing presets).
QString parseResizeRequest(const QStringList& words, ResizeRequest* request, bool folders);

// The words that ask for these sizes and options, each default left out: what a preset of the
// window's settings holds.
QStringList resizeOptionWords(const QList<QSize>& sizes, int strip, const ResizeOptions& options);
