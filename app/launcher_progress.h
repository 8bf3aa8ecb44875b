#pragma once

// The progress of a run on the program's task bar or dock entry, where the desktop reads it:
// the com.canonical.Unity.LauncherEntry signal on the session bus, which KDE's task manager and
// GNOME's docks follow for the entry net.zorvelta.Zorvelta.desktop. Widget-free.
namespace LauncherProgress {

// done of total (a bar, and the count of what is left).
void show(int done, int total);
// The entry as it is without a run.
void hide();

} // namespace LauncherProgress
