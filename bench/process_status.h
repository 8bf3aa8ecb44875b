// What the benchmark drivers read of their own process: memory figures from /proc.
#pragma once

#include <QByteArray>
#include <QFile>

// A "kB" field of /proc/self/status ("VmHWM:" for the peak resident size), or -1.
inline long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

inline long peakResidentKb() {
    return statusKb("VmHWM:");
}
