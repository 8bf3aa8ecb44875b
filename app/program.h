#pragma once

#include "app/app_context.h"

#include <QWidget>
#include <functional>
#include <memory>

// Process start-up and shutdown: gives gPictureFiles its empty list, arranges for
// ReleasePictureFiles to run at the end, loads the start window, runs the message loop until
// that window is closed, and gives the exit code (0).
using StartWindowLoader = std::function<std::unique_ptr<QWidget>(AppContext)>;
int runProgram(AppContext context, const StartWindowLoader& loadStartWindow);
