/*
 * Runs the built program as a child process for the tests and collects what it did.
 * shellEnvironment strips display variables. runProgramToEnd starts the process and spins a local
 * event loop until it finishes, fails to start or times out, while handing the growing standard
 * output to an optional callback. ProgramTest builds on it with a per-test temporary folder
 * holding the scratch folder, extra environment entries laid over the shell's, and a result
 * converted to text.
 */
#include "program_run.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

QProcessEnvironment shellEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables the program cannot reach a display, as on a server with no desktop.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

ProgramRun runProgramToEnd(const QStringList& arguments, const QProcessEnvironment& environment,
                           const std::function<void(QProcess&, const QByteArray&)>& onOutput,
                           int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    QEventLoop loop;
    QByteArray out;
    // out keeps every chunk read so far, so onOutput always sees the whole output to date, not
    // just the newest piece.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        out += process.readAllStandardOutput();
        if (onOutput)
            onOutput(process, out);
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that cannot start also ends the loop, instead of waiting out the timer.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer guard; // a hung program fails the test instead of the whole run
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(timeoutMs);
    process.start(QStringLiteral(ZORVELTA_PROGRAM), arguments);
    loop.exec();
    ProgramRun ended;
    // Still running here means the guard timer ended the loop. The program is killed and waited
    // for so no child outlives the test, and the run counts as crashed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the program did not end: " << arguments.join(' ').toStdString();
        ended.crashed = true;
    }
    // Output that arrived after the last readyRead signal is still in the buffer, so it is read
    // once more.
    out += process.readAllStandardOutput();
    ended.crashed = ended.crashed || process.exitStatus() != QProcess::NormalExit;
    ended.exitCode = process.exitCode();
    ended.out = out;
    ended.err = QString::fromUtf8(process.readAllStandardError());
    return ended;
}

void ProgramTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir().mkpath(path("scratch")));
}

QString ProgramTest::folder(const QString& name) const {
    EXPECT_TRUE(QDir().mkpath(path(name)));
    return path(name);
}

QProcessEnvironment ProgramTest::environment() const {
    QProcessEnvironment environment = shellEnvironment();
    environment.insert("ZORVELTA_SCRATCH_DIR", path("scratch"));
    // Extra entries override same-named ones, including the scratch folder set just above.
    for (auto it = extraEnvironment_.cbegin(); it != extraEnvironment_.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

Finished ProgramTest::runProgram(const QStringList& arguments,
                                 const std::function<void(QProcess&)>& onFirstLine) const {
    // The callback runs for every chunk; told makes onFirstLine fire at most once.
    bool told = false;
    const ProgramRun ended =
        runProgramToEnd(arguments, environment(), [&](QProcess& process, const QByteArray& out) {
            if (onFirstLine && !told && out.contains('\n')) {
                told = true;
                onFirstLine(process);
            }
        });
    return {ended.exitCode, ended.crashed, QString::fromUtf8(ended.out), ended.err};
}
