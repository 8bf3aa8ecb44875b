#include "app/layout.h"
#include "app/program.h"
#include "app/program_globals.h"
#include "app/program_language.h"
#include "app/qt_desktop.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "app/window_request.h"
#include "batch/batch_memory.h"
#include "ip_data/ip_database.h"
#include "main_window/main_window.h"
#include "main_window/tool_opening.h"
#include "platform/skin.h"

#include <QApplication>
#include <QSettings>
#include <optional>

#include <unistd.h>

// The windows' part of the program, started by zorvelta in its place when a window is wanted.
int main(int argc, char** argv) {
    // The browser engine will not start its sandbox for root and ends the program at the
    // first page instead; run as root, the program goes without the sandbox.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ProgramLanguage::useChineseFormats();
    // Before any thread exists.
    BatchMemory::tuneAllocator();
    // The browser control shares its GL context with the widgets; this must precede the app.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zorvelta"));
    // The desktop entry's name: the desktop finds the menu entry and icon of the windows by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("net.zorvelta.Zorvelta"));
    const ProgramLanguage language;
    useProgramFont();

    ProgramGlobals globals;
    QtDesktop desktop;
    ScratchFolder scratch;
    Skin skin;
    const Settings settings = Settings::fromEnvironment();
    // ~/.config/zorvelta/zorvelta.ini: what the windows remember between openings and runs.
    QSettings remembered(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("zorvelta"),
                         QStringLiteral("zorvelta"));
    // A service host that was set is asked instead, so the database is not even opened.
    std::optional<IpDatabase> ipDatabase;
    if (!settings.ipLocationHostSet)
        ipDatabase.emplace(settings.ipDatabasePath);
    // Pictures, a folder or a tool option (from a file manager, say) open that tool at once.
    const WindowRequest request = readWindowRequest(QCoreApplication::arguments().mid(1));
    return runProgram({globals, desktop, settings, scratch, ipDatabase ? &*ipDatabase : nullptr,
                       &skin, &remembered},
                      [&request](AppContext context) {
                          auto window = std::make_unique<MainWindow>(context);
                          openWhenShown(window.get(), context, request);
                          return window;
                      });
}
