#pragma once

#include "resizer/pass_options.h"

#include <QString>

class QSettings;

// The pass's options in the remembered store, in the group that is open (the resizer's
// options): each value the default where the store holds none or one not understood.
PassOptions recallPassOptions(QSettings& store);
void rememberPassOptions(QSettings& store, const PassOptions& options);
