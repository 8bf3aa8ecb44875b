#pragma once

#include <QByteArray>
#include <QString>

// The file extension for a picture of one of the kinds the toolbox saves, "gif", "png" or
// "jpg": from its first bytes when they tell, else from its MIME type; empty when neither
// does. The bytes win, because a server's MIME type can be wrong.
QString pictureExtension(const QByteArray& firstBytes, const QString& mimeType);
