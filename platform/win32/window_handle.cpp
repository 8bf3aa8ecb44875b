#include "platform/win32/window_handle.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {
struct HandleTable {
    QHash<int32_t, QPointer<QWidget>> windows;
    int32_t next = 0x10000;
};
HandleTable& handleTable() {
    // Process-wide, as on Windows: a handle is a bare number that any code may hold and must
    // turn back into its window without an owner to ask.
    static HandleTable table;
    return table;
}
} // namespace

int32_t GetWindowHandle(QWidget* window) {
    if (!window)
        return 0;
    const QVariant stored = window->property("zorveltaHandle");
    if (stored.isValid())
        return stored.toInt();
    HandleTable& table = handleTable();
    const int32_t handle = table.next;
    table.next += 4;
    table.windows.insert(handle, window);
    window->setProperty("zorveltaHandle", handle);
    QObject::connect(window, &QObject::destroyed,
                     [handle] { handleTable().windows.remove(handle); });
    return handle;
}

QWidget* windowFromHandle(int32_t handle) {
    return handleTable().windows.value(handle);
}
