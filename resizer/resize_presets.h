#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A named set of zorvelta resize options, as its words ("--mode", "fit", "--size", "800x800").
// The built-in ones live in the program; a user's are files NAME.ini in the presets folder.
struct ResizePreset {
    QString name;
    QString description;
    QStringList words;
    bool builtIn = false;
};

QList<ResizePreset> builtInPresets();

// ~/.config/zorvelta/presets (XDG_CONFIG_HOME honoured).
QString presetFolder();
// The saved presets, by name.
QList<ResizePreset> savedPresets();
// Built in first, then saved: what --list-presets lists and the window's 预设 box holds.
QList<ResizePreset> allPresets();
// The built-in or saved preset of that name.
std::optional<ResizePreset> findPreset(const QString& name);

// Empty when name can be a preset's (a file name: no "/", not empty, not "." or "..") and
// is not a built-in's; otherwise words for the user.
QString checkPresetName(const QString& name);

// Each empty on success, else words for the user. Saving replaces a saved preset of the name.
QString savePreset(const ResizePreset& preset);
QString deletePreset(const QString& name);
QString renamePreset(const QString& from, const QString& to);
// A preset file from elsewhere, saved under its file's name; *imported gets that name.
QString importPreset(const QString& path, QString* imported);
// The preset (built in or saved) written to path.
QString exportPreset(const QString& name, const QString& path);

// The preset file at path; nullopt when it holds no options.
std::optional<ResizePreset> readPresetFile(const QString& path);
