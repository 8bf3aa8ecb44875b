#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

// How a run ended, as text.
struct Finished {
    int exitCode = -1;
    bool crashed = false; // ended by a signal or never ended
    QString out;
    QString err;
};

// A test of the program as a process: a folder of its own with the program's scratch folder
// in it, and the environment of a shell without a desktop plus extraEnvironment_.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;

    QString path(const QString& name) const { return dir_.filePath(name); }
    // The folder of that name in the test's folder, made if needed.
    QString folder(const QString& name) const;
    QProcessEnvironment environment() const;
    // onFirstLine runs once the first line reaches standard output.
    Finished runProgram(const QStringList& arguments,
                        const std::function<void(QProcess&)>& onFirstLine = {}) const;

    QTemporaryDir dir_;
    QHash<QString, QString> extraEnvironment_;
};
