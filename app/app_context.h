#pragma once

class Desktop;
class IpDatabase;
class QSettings;
class ScratchFolder;
class Skin;
struct ProgramGlobals;
struct Settings;

// What every window is handed: the program's state, the desktop, the settings and the run's
// scratch folder.
struct AppContext {
    ProgramGlobals& globals;
    Desktop& desktop;
    const Settings& settings;
    ScratchFolder& scratch;
    // The offline IP location database, when one was opened (none when a service host is set).
    const IpDatabase* ipDatabase = nullptr;
    // The program's skin, which the start window attaches; a window made without one (in a
    // test of something else) stays unskinned.
    Skin* skin = nullptr;
    // The program's one store of remembered values (last folders, sizes, options, watermark
    // style), in the user's config folder; main() owns it. A window made without one (most
    // tests) remembers nothing and opens with the design's values.
    QSettings* remembered = nullptr;
};
