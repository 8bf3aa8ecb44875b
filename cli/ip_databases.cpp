/*
 * Helpers behind the database options of the ip subcommand: choosing which database files to ask,
 * installing one, and describing each. Installing and --db-info both open files with
 * openLocationDatabase and describe them from fullDatabaseInfo. Results and problems go to the
 * given Console.
 */
#include "cli/ip_databases.h"

#include "ip_data/database_summary.h"

#include <QFileInfo>
#include <QLocale>

// --db names are used exactly as given. Otherwise the installed databases come first, and the
// bundled file is added only after at least one installed database and only if it exists as a
// file.
QStringList chosenDatabases(const QStringList& named, const QString& bundled) {
    if (!named.isEmpty())
        return named;
    QStringList paths = installedDatabases();
    if (!paths.isEmpty() && QFileInfo(bundled).isFile())
        paths << bundled;
    return paths;
}

int installDatabaseCommand(const QString& path, Console& console) {
    QString problem;
    const QString installed = installDatabase(path, &problem);
    if (installed.isEmpty()) {
        console.err(QStringLiteral("zorvelta ip：未安装“%1”：%2\n").arg(path, problem));
        return 1;
    }
    QString ignored;
    // The summary comes from a fresh open of the installed copy. If that open fails, the summary
    // part is empty, but the install still counts as done, with exit 0.
    const auto reader = openLocationDatabase(installed, ByteSource::Access::Copy, &ignored);
    console.out(
        QStringLiteral("已安装：%1\n%2\n")
            .arg(installed, reader ? databaseSummary(fullDatabaseInfo(*reader)) : QString()));
    return 0;
}

int printDatabaseInfo(const QStringList& paths, Console& console) {
    int status = 0;
    for (const QString& path : paths) {
        QString problem;
        // A file that will not open sets exit 1, and the remaining files are still described.
        const auto reader = openLocationDatabase(path, ByteSource::Access::Copy, &problem);
        if (!reader) {
            console.err(QStringLiteral("zorvelta ip：“%1”：%2\n").arg(path, problem));
            status = 1;
            continue;
        }
        const DatabaseInfo info = fullDatabaseInfo(*reader);
        // The C locale keeps the numbers the same whatever the user's locale is.
        const QLocale c = QLocale::c();
        console.out(QStringLiteral("%1\n  格式：%2\n  数据日期：%3\n  IPv4 网段：%4\n"
                                   "  IPv6 网段：%5\n  大小：%6 字节\n")
                        .arg(path, info.format,
                             info.built.isEmpty() ? QStringLiteral("未注明") : info.built,
                             c.toString(qulonglong(info.ipv4Networks)),
                             c.toString(qulonglong(info.ipv6Networks)),
                             c.toString(qulonglong(info.size))));
        if (info.hasAsn)
            console.out(QStringLiteral("  自治系统号：有\n"));
    }
    return status;
}
