#include "cli/ip_command.h"

#include "app/runtime.h"
#include "app/settings.h"
#include "app/text.h"
#include "cli/command_arguments.h"
#include "ip_lookup/ip_database.h"
#include "ip_lookup/ip_query.h"
#include "ip_lookup/ip_source.h"
#include "ip_lookup/query_ip_database.h"
#include "ip_lookup/query_ip_location.h"

#include <QNetworkAccessManager>
#include <optional>

namespace {

// On the command line an address is a whole address: the window's blank-octet convention
// belongs to its boxes, where a blank field is seen.
bool isWholeAddress(const QString& text) {
    return parseIpv4(text.toLatin1()).has_value() && text.toLatin1() == text.toUtf8();
}

// A block of CR LF lines as lines of this system.
QString blockText(const QByteArray& gbkBlock) {
    QString text = fromGbk(gbkBlock);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// The location line of a result block.
QString blockLocation(const QString& text) {
    const QString marker = QStringLiteral("地理位置：");
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.startsWith(marker))
            return line.mid(marker.size());
    return {};
}

} // namespace

QString IpCommand::help() {
    return QStringLiteral("查询 IP 地址的地理位置：查一个地址，或从起始地址到终止地址逐段查询\n"
                          "用法：zorvelta ip ADDRESS [选项]\n"
                          "      zorvelta ip START END [选项]\n"
                          "  --source offline|web  数据来源：离线数据库或网页；默认与查询窗口相同\n"
                          "  --tsv                 每个地址一行：地址、制表符、地理位置\n"
                          "  --help                显示本说明\n"
                          "地址写作 a.b.c.d，四段都要写（窗口里可以留空的段，命令行上不能留空）。\n"
                          "结果写到标准输出（UTF-8）。\n"
                          "退出码：0 全部查到，1 查询失败或被中断，2 用法错误。\n");
}

void IpCommand::stop() {
    stopRequested_ = true;
    cancel_.cancel();
}

int IpCommand::run(const QStringList& words) {
    const CommandArguments arguments(words, {QStringLiteral("source")}, {QStringLiteral("tsv")});
    QString usage = arguments.error();
    QStringList addresses;
    for (const QString& address : arguments.positional())
        addresses.append(address);
    if (usage.isEmpty() && (addresses.isEmpty() || addresses.size() > 2))
        usage = QStringLiteral("需要一个地址，或起始地址和终止地址");
    const QString sourceName = arguments.value(QStringLiteral("source"));
    if (usage.isEmpty() && arguments.has(QStringLiteral("source")) &&
        sourceName != QLatin1String("offline") && sourceName != QLatin1String("web"))
        usage = QStringLiteral("--source 须为 offline 或 web，而不是“%1”").arg(sourceName);
    for (const QString& address : addresses)
        if (usage.isEmpty() && !isWholeAddress(address))
            usage = QStringLiteral("“%1”不是完整的 IP 地址（写作 a.b.c.d，每段 0 到 255）")
                        .arg(address);
    const bool single = addresses.size() == 1;
    QByteArray start;
    QByteArray end;
    if (usage.isEmpty() && !single) {
        start = toGbk(addresses[0]);
        end = toGbk(addresses[1]);
        switch (checkIpRange(start, end)) {
        case RangeCheck::BothEmpty:
            usage = QStringLiteral("输入查询的IP网段不能为空！！");
            break;
        case RangeCheck::EndBelowStart:
            usage = QStringLiteral("输入查询的IP网段不正确！！");
            break;
        case RangeCheck::Ok:
            break;
        }
    }
    if (!usage.isEmpty()) {
        console_.err(QStringLiteral("zorvelta ip：%1（见 zorvelta ip --help）\n").arg(usage));
        return 2;
    }

    const Settings settings = Settings::fromEnvironment();
    std::optional<IpDatabase> database;
    const bool web = sourceName == QLatin1String("web");
    if (!web && (!settings.ipLocationHostSet || sourceName == QLatin1String("offline")))
        database.emplace(settings.ipDatabasePath);
    IpSource source;
    if (sourceName == QLatin1String("offline")) {
        if (database->state() != IpDatabase::State::Ready) {
            console_.err(QStringLiteral("zorvelta ip：离线数据库不可用：%1\n%2\n")
                             .arg(database->problem(), database->path()));
            return 1;
        }
        Settings offline = settings;
        offline.ipLocationHostSet = false;
        source = chooseIpSource(offline, &*database);
    } else {
        source = chooseIpSource(settings, database ? &*database : nullptr);
    }
    if (console_.errIsTerminal())
        console_.err(source.label + QLatin1Char('\n'));

    const bool tsv = arguments.has(QStringLiteral("tsv"));
    const std::unique_ptr<QNetworkAccessManager> network = newFetchManager();
    QString damage;
    // One address: its blocks on standard output. False when the lookup failed.
    const auto query = [&](const QByteArray& address) {
        const auto print = [&](const QByteArray& block) {
            const QString text = blockText(block);
            if (tsv)
                console_.out(fromGbk(address) + QLatin1Char('\t') + blockLocation(text) +
                             QLatin1Char('\n'));
            else
                console_.out(text);
        };
        if (source.database)
            return queryIpDatabase(*source.database, address, print, &damage);
        FetchOptions options;
        options.cancel = &cancel_;
        options.manager = network.get();
        return QueryIpLocation(settings.ipLocationHost.toUtf8(), address, print, options) != 0;
    };

    bool failed = false;
    if (single) {
        failed = !query(toGbk(addresses[0]));
    } else {
        const IpRange range = rangeBounds(start, end);
        const quint64 total = countAddresses(range);
        quint64 done = 0;
        console_.progress(0, total, QStringLiteral("个地址"));
        forEachAddress(range, [&](const QByteArray& address) {
            ProcessEvents();
            if (stopRequested_)
                return false;
            if (!query(address)) {
                failed = true;
                return false;
            }
            console_.progress(++done, total, QStringLiteral("个地址"));
            return true;
        });
        console_.endProgress();
    }
    if (stopRequested_) {
        console_.err(QStringLiteral("查询已中断。\n"));
        return 1;
    }
    if (failed) {
        console_.err(damage.isEmpty() ? QStringLiteral("读取信息失败！！\n")
                                      : QStringLiteral("离线数据库已损坏：%1\n").arg(damage));
        return 1;
    }
    return 0;
}
