/*
 * Picks where the IP window's lookups go, and writes the label and detail the window shows for
 * that choice. chooseIpSource prefers a host set in the settings, then a ready offline database
 * with the settings' corrections file folded in by addCorrections. Otherwise it falls back to the
 * web page, with the database's problem in the detail. webSourceAfterDamage gives the same
 * fallback when damage turns up during a run, and every web source is built by web.
 */
#include "ip_data/ip_source.h"

#include "app/settings.h"
#include "ip_data/ip_database.h"

namespace {

IpSource web(const Settings& settings, const QString& note, const QString& detail) {
    IpSource source;
    // The note comes before the source prefix, so a fallback label reads the reason first, then
    // the host; the detail falls back to the host when the caller gives none.
    source.label = note + QStringLiteral("数据来源：网页 ") + settings.ipLocationHost;
    source.detail = detail.isEmpty() ? settings.ipLocationHost : detail;
    return source;
}

} // namespace

// The corrections go with the database. The label says they are there and whether a line
// was skipped, in words that fit the window's source line (the database's date moves to the
// detail); the detail says which files and what was skipped.
void addCorrections(IpSource& source, IpCorrections corrections) {
    const auto& problems = corrections.problems();
    // With no entries and no problems, the label and detail stay as chooseIpSource wrote them, and
    // corrections stays null.
    if (corrections.empty() && problems.empty())
        return;
    const QString prefix = QStringLiteral("数据来源：");
    // This keeps whatever followed the prefix, such as the database and its build date, so it can
    // move into the detail. It relies on the label starting with that prefix, as the database
    // label built in chooseIpSource does.
    const QString database = source.label.mid(prefix.size());
    source.label = prefix + QStringLiteral("离线数据库+本地更正");
    if (!problems.empty() && problems.front().line == 0)
        source.label = prefix + QStringLiteral("离线数据库，更正文件无法读取");
    else if (!problems.empty())
        source.label =
            prefix + QStringLiteral("离线数据库+更正（%1 行有误）").arg(qsizetype(problems.size()));
    source.detail = database + QStringLiteral("：") + source.detail +
                    QStringLiteral("\n本地更正 %1 条：%2")
                        .arg(qsizetype(corrections.entries().size()))
                        .arg(corrections.path());
    // A tip, not a report: the first few, then how many more.
    constexpr size_t kShown = 10;
    // At most kShown problems are listed: 13 problems show 10 lines, then a note of 3 more.
    for (size_t i = 0; i < problems.size() && i < kShown; ++i)
        source.detail += QLatin1Char('\n') + correctionProblemText(problems[i]);
    if (problems.size() > kShown)
        source.detail +=
            QStringLiteral("\n……另有 %1 行有误").arg(qsizetype(problems.size() - kShown));
    // The move comes last because problems is a reference into corrections, and the entries and
    // path were read from it above.
    source.corrections = std::make_shared<const IpCorrections>(std::move(corrections));
}

IpSource chooseIpSource(const Settings& settings, const IpDatabase* database) {
    // A host that was set beats even a working database, and a null database goes to the web with
    // no note.
    if (settings.ipLocationHostSet || !database)
        return web(settings, {}, {});
    switch (database->state()) {
    case IpDatabase::State::Ready: {
        IpSource source;
        source.database = database->reader();
        source.label = QStringLiteral("数据来源：离线数据库");
        const QDate built = database->buildDate();
        if (built.isValid())
            source.label += QLatin1Char(' ') + built.toString(QStringLiteral("yyyy-MM-dd"));
        source.detail = database->path();
        // The corrections file is read anew each time a database source is chosen.
        addCorrections(source, IpCorrections::load(settings.ipOverridesPath));
        return source;
    }
    case IpDatabase::State::Missing:
        return web(settings, QStringLiteral("未找到离线数据库，"),
                   database->problem() + QLatin1Char('\n') + database->path());
    // Damaged breaks out to the return after the switch, which also covers any value outside the
    // listed cases.
    case IpDatabase::State::Damaged:
        break;
    }
    return web(settings, QStringLiteral("离线数据库已损坏，"),
               database->problem() + QLatin1Char('\n') + database->path());
}

IpSource webSourceAfterDamage(const Settings& settings, const QString& reason) {
    return web(settings, QStringLiteral("离线数据库已损坏，"),
               QStringLiteral("离线数据库已损坏：") + reason);
}

QString correctionProblemText(const IpCorrections::Problem& problem) {
    if (problem.line <= 0)
        return problem.reason;
    return QStringLiteral("第 %1 行：%2").arg(problem.line).arg(problem.reason);
}
