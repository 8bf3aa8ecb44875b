#pragma once

class Desktop;
struct ProgramGlobals;
struct Settings;

// What every window is handed: the program's state, the desktop and the settings.
struct AppContext {
    ProgramGlobals& globals;
    Desktop& desktop;
    const Settings& settings;
};
