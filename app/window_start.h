#pragma once

#include <QString>
#include <QStringList>

// The tool options that open one window straight away.
inline const QString kResizerOption = QStringLiteral("--resizer");
inline const QString kComposerOption = QStringLiteral("--composer");
inline const QString kIpOption = QStringLiteral("--ip");

// The arguments after the program's name start the windows rather than a command: none, a tool
// option (--resizer, --composer, --ip), "--", or paths. A command word, any other option and a
// word that names nothing and reads like a mistyped command stay with the command line.
bool isWindowRequest(const QStringList& arguments);

// A file manager may hand over file: addresses; everything else is a path as typed.
QString localPath(const QString& word);
