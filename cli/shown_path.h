#pragma once

#include <QString>

// A file written below folder, as the user would type it: the folder as they named it
// (relative or absolute, without trailing slashes), then the file's path below it. A file that
// is not below folder is given as it is.
QString pathAsNamed(const QString& written, const QString& folder);
