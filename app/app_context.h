#pragma once

class Desktop;
class IpDatabase;
struct ProgramGlobals;
struct Settings;

// What every window is handed: the program's state, the desktop and the settings.
struct AppContext {
    ProgramGlobals& globals;
    Desktop& desktop;
    const Settings& settings;
    // The offline IP location database, when one was opened (none when a service host is set).
    const IpDatabase* ipDatabase = nullptr;
};
