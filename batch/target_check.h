#pragma once

#include <QString>
#include <QStringList>

// A run never writes over one of its own inputs. These name the problem for the user before
// anything is written, or give the empty text when the target folder is safe.

// A resize run of the pictures found in source. Keeping the source's names, the target may not
// be the source folder, nor, when subfolders are taken, a folder inside it. Numbered names
// ("1_1.jpg") are refused only where a picture of the run bears such a name in the target.
QString checkResizeTarget(const QString& source, const QString& target, bool subfolders,
                          bool numberedNames, const QStringList& pictures);

// A batch watermark: the outputs keep their pictures' names, so the target folder may not hold
// any of the pictures.
QString checkStampTarget(const QStringList& pictures, const QString& target);
