#pragma once

#include "cli/console.h"

#include <QString>
#include <QStringList>

// zorvelta integrate [--remove]: puts the program's file manager entries (缩放…, 加水印…, the
// quick entries) into the current user's Nautilus (scripts, in a Zorvelta submenu) and Thunar
// (custom actions), or takes away exactly what it put there: the folders it had to make
// included, and the user's own scripts and actions untouched.
class IntegrateCommand {
public:
    static QString help();
    // program: what the entries run (this program unless told).
    explicit IntegrateCommand(Console& console, QString program = {});
    // 0 when done, 1 when a file could not be written, 2 for bad usage.
    int run(const QStringList& words);

private:
    int add();
    int remove();

    Console& console_;
    QString program_;
};
