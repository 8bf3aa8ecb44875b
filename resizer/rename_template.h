#pragma once

#include <QDate>
#include <QSize>
#include <QString>
#include <QStringList>

// Output names from a template: {原名} {序号} {序号:N} (N digits, zero-padded) {日期}
// {拍摄日期} {宽} {高} {相机}.
struct RenameValues {
    QString original; // the source's name without its extension
    int number = 1;   // start + place * step
    QDate today;
    QDate taken; // the EXIF date taken, else the file's date
    QSize size;  // the output's size
    QString camera;
};

// Every "{...}" of the template that is none of the placeholders above, once each.
QStringList unknownRenamePlaceholders(const QString& text);
// "可用的占位符：{原名} {序号} …", for messages.
QString renamePlaceholdersHint();
// Whether the template needs the picture read to be filled: its date taken or camera, its size.
bool renameNeedsMetadata(const QString& text);
bool renameNeedsSize(const QString& text);

// The template filled in, made a name a file can have: "/" and the characters Windows refuses
// (\ : * ? " < > |) and control characters become "_", spaces and dots trimmed from the ends;
// "_" when nothing is left. Without the extension, which the output's format decides.
QString expandRenameTemplate(const QString& text, const RenameValues& values);
