#pragma once

#include <QString>

class Console;

// The folder a command writes into, as the user named it. A missing folder whose parent exists
// is made (one level, as mkdir does) and said on standard error; then it must be writable.
// Gives the problem for the user (naming the folder as what, "处理后目录"), or the empty text.
QString prepareOutputFolder(const QString& folder, const QString& what, const Console& console);
