#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The program's entries in file managers' menus: 用 Zorvelta 缩放… on folders, 加水印… on
// pictures, and one quick entry a preset of the resizer on both.
struct FileManagerEntry {
    QString id;   // short and unique among the entries: "resize", "watermark", "quick-1"...
    QString name; // as the menu shows it
    bool folders = false;
    bool pictures = false;
    QStringList words; // zorvelta's arguments before the chosen paths
};

QList<FileManagerEntry> fileManagerEntries();

// The word as a POSIX shell reads it back whole: in single quotes, a quote inside as '\''.
QString shellQuoted(const QString& word);
