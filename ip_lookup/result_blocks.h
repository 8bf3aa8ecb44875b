#pragma once

#include <QList>
#include <QString>

// One address of the result box and what its blocks say of it.
struct ResultEntry {
    QString address;
    QString location;
};

// The addresses of the result box's text in order, one entry an address: the blocks that a
// page with several location lines gives one address in a row are joined into one entry, their
// locations separated by "；".
QList<ResultEntry> resultEntries(const QString& resultBoxText);
