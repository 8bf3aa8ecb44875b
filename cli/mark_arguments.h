#pragma once

#include "cli/command_arguments.h"
#include "watermark/mark_options.h"

#include <QSet>
#include <QString>

// The watermark's options as zorvelta watermark and zorvelta resize both take them: --mark,
// --text, --opacity, --corner, --margin, the size (named sizeOption), --font, --color,
// --angle, --spacing; switches --outline and --tile.
QSet<QString> markValuedOptions(const QString& sizeOption);
QSet<QString> markSwitches();

// Reads them into *options; the first problem, in the user's words, into *usage while it is
// empty. Neither --mark nor --text is no problem here: the command decides.
void readMarkArguments(const CommandArguments& arguments, const QString& sizeOption,
                       MarkOptions* options, QString* usage);
