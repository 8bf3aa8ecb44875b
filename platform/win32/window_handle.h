#pragma once

#include <cstdint>

class QWidget;

// Windows named by 32-bit handles, as the desktop's own window functions expect.
// A window keeps its handle for its lifetime; 0 means none.
int32_t GetWindowHandle(QWidget* window);
// The live window behind a handle, or nullptr.
QWidget* windowFromHandle(int32_t handle);
