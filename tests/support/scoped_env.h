// Sets an environment variable, or removes it (a null value), for the life of a scope, and puts
// back what was there before.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray saved_;
};

// The XDG data folders pointed at an empty one for the life of a scope: a copy of the program
// installed on the machine (/usr/share/zorvelta) is then not found in place of the files beside
// the test program.
class NoInstalledData {
public:
    NoInstalledData()
        : home_("XDG_DATA_HOME", QFile::encodeName(empty_.path())),
          dirs_("XDG_DATA_DIRS", QFile::encodeName(empty_.path())) {}

private:
    QTemporaryDir empty_;
    ScopedEnv home_;
    ScopedEnv dirs_;
};
