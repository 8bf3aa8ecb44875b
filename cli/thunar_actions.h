#pragma once

#include "cli/file_manager_entries.h"

#include <QByteArray>
#include <QList>

// Thunar's custom actions (uca.xml) edited as text, so that everything but our own actions
// stays byte for byte: ours are the <action> elements whose unique-id starts with "zorvelta-",
// each written on lines of its own.

// The file's text without our actions (each with the line end after it).
QByteArray withoutZorveltaActions(const QByteArray& xml);

// Our actions for the entries, running program, added before </actions>; empty when the text
// has no </actions> to add them before.
QByteArray withZorveltaActions(const QByteArray& xml, const QList<FileManagerEntry>& entries,
                               const QString& program);

// What a new uca.xml holds before any action is in it.
QByteArray emptyThunarActions();
