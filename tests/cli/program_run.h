#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// How the built program ended.
struct ProgramRun {
    int exitCode = -1;
    bool crashed = false; // ended by a signal or never ended
    QByteArray out;
    QString err;
};

// The environment of a shell on a machine without a desktop.
QProcessEnvironment shellEnvironment();

// Runs the built program to its end while this process's event loop keeps serving (test servers
// live on it). onOutput sees standard output as it grows and may act on the process. A program
// still running after timeoutMs is killed and fails the test.
ProgramRun runProgramToEnd(const QStringList& arguments, const QProcessEnvironment& environment,
                           const std::function<void(QProcess&, const QByteArray&)>& onOutput = {},
                           int timeoutMs = 300000);
