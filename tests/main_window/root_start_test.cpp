// The installed program started as root, as a person would start it: the built binary itself
// on a display, with nothing in its environment about the browser engine's sandbox.
#include "http_test_server.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

// A QQ Show lookup typed into the shown window: the browser engine starts, asks the service
// for the picture, and the program is still running afterwards.
TEST(RootStart, QqShowLookupStartsTheBrowserEngine) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "not run as root";
    for (const char* tool : {"xvfb-run", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is missing (scripts/setup.sh installs it)";
    }
    HttpTestServer service;
    service.answerAll(404, "no such user");

    // Types the number into the window's focused number box and presses Return, then stays
    // until the test ends the program.
    const QString script = QStringLiteral(R"(
"$1" & program=$!
for i in $(seq 200); do
    window=$(xdotool search --name '^ZorveltaV1\.0\.0$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no window" >&2; kill $program; exit 3; }
sleep 1
xdotool windowfocus --sync "$window" type --delay 20 10001
xdotool key --window "$window" Return
wait $program
echo "program ended: $?" >&2
)");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "QTWEBENGINE_DISABLE_SANDBOX",
                             "QTWEBENGINE_CHROMIUM_FLAGS", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert("ZORVELTA_QQSHOW_HOST", service.baseUrl());
    QProcess session;
    session.setProcessEnvironment(environment);
    // A session of its own, so the whole tree (xvfb-run, the server, the program and its engine)
    // can be ended together: xvfb-run passes no signal on, and anything left running would keep
    // the test's output open after it ends.
    session.start("setsid", {"xvfb-run", "-a", "-s", "-screen 0 800x600x24", "sh", "-c", script,
                             "sh", QStringLiteral(ZORVELTA_PROGRAM)});
    ASSERT_TRUE(session.waitForStarted());

    const auto asked = [&service] {
        for (const auto& request : service.requests)
            if (request.target == "/10001/10/0")
                return true;
        return false;
    };
    const bool pictureAsked =
        QTest::qWaitFor([&] { return asked() || session.state() == QProcess::NotRunning; }, 60000);
    // The engine showed the answer; the program lives on after it.
    QTest::qWait(1500);
    const bool stillRunning = session.state() != QProcess::NotRunning;
    const QString errors = QString::fromUtf8(session.readAllStandardError());
    const pid_t group = pid_t(session.processId());
    ::kill(-group, SIGTERM);
    if (!session.waitForFinished(10000))
        ::kill(-group, SIGKILL);
    session.waitForFinished();
    // Whatever of the tree outlived its leader.
    QTest::qWait(500);
    ::kill(-group, SIGKILL);
    EXPECT_TRUE(pictureAsked && asked()) << errors.toStdString();
    EXPECT_TRUE(stillRunning) << errors.toStdString();
}
