/*
 * Carries out the ip subcommand. run checks every option and word before touching a database, and
 * the first problem found becomes the usage message, with exit code 2. It then picks the answer
 * source: a set of databases, one offline database or the web host. From there it hands off to
 * --install-db, --db-info, --find, --summary or --annotate, or writes one row per address. Rows go
 * through BlockOutput, which batches standard output and, once the reader has gone, drops the rest
 * so the command still ends with 0. stop() only sets stopRequested_ and cancels cancel_, so an
 * interrupt takes effect where the long loops call ProcessEvents.
 */
#include "cli/ip_command.h"

#include "app/runtime.h"
#include "app/settings.h"
#include "app/text.h"
#include "cli/command_arguments.h"
#include "cli/ip_databases.h"
#include "cli/ip_find_summary.h"
#include "ip_data/address_finder.h"
#include "ip_data/answer_rows.h"
#include "ip_data/ip_address.h"
#include "ip_data/ip_database.h"
#include "ip_data/ip_query.h"
#include "ip_data/ip_source.h"
#include "ip_data/query_ip_database.h"
#include "ip_data/query_ip_location.h"
#include "ip_data/set_source.h"

#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

// Standard output in large blocks, written with write(2); a reader that went away (| head)
// makes it quietly stop taking more.
class BlockOutput {
public:
    // Whatever is still buffered is written when the output goes out of scope, so a return from
    // run without an explicit flush loses nothing.
    ~BlockOutput() { flush(); }
    // Once the reader has gone, data is dropped at once instead of growing the buffer.
    void append(const char* data, size_t size) {
        if (broken_)
            return;
        buffer_.append(data, size);
        if (buffer_.size() >= kBlock)
            flush();
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    // Room to write up to count bytes in place; commit() says how many were.
    char* reserve(size_t count) {
        // used_ remembers where this reservation starts and commit() trims back to it, so nothing
        // may be appended between reserve() and commit().
        used_ = buffer_.size();
        buffer_.resize(used_ + count);
        return buffer_.data() + used_;
    }
    // Keeps only the bytes really written: reserve(40) then commit(12) leaves 12 new bytes.
    // Flushing waits until a full block of 1 MiB has gathered.
    void commit(size_t count) {
        buffer_.resize(used_ + count);
        if (buffer_.size() >= kBlock)
            flush();
    }
    // Writes until the whole buffer is out. A write interrupted by a signal is retried. An error
    // or a write of nothing, as from a closed pipe with SIGPIPE ignored, sets broken_, and nothing
    // ever clears it.
    void flush() {
        size_t done = 0;
        while (!broken_ && done < buffer_.size()) {
            const ssize_t wrote =
                ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                broken_ = true;
            else
                done += size_t(wrote);
        }
        // Cleared even when broken, so bytes that could not be written are discarded rather than
        // kept.
        buffer_.clear();
    }
    bool broken() const { return broken_; }

private:
    // One mebibyte, so the millions of rows of a big range go out in few write calls.
    static constexpr size_t kBlock = 1 << 20;
    std::string buffer_;
    size_t used_ = 0;
    bool broken_ = false;
};

namespace {

// A block of CR LF lines as lines of this system.
QString blockText(const QByteArray& gbkBlock) {
    // Web replies come in GBK with CR LF line ends; both are undone before the lines are searched.
    QString text = fromGbk(gbkBlock);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// The location line of a result block.
QString blockLocation(const QString& text) {
    // Lines without the marker are skipped. A reply with no such line gives an empty location,
    // which still prints as a row.
    const QString marker = QStringLiteral("地理位置：");
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.startsWith(marker))
            return line.mid(marker.size());
    return {};
}

// One job of the command line: a block of consecutive addresses, named by its word.
struct Job {
    QString word;
    IpBlock block;
};

// Builds the decimal digits by repeated division by 10, so the whole width of IpNumber can be
// printed. The do-while makes 0 print as "0". For 300 the digits are inserted at the front as "0",
// "00", "300".
QString numberText(IpNumber n) {
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(n % 10)));
        n /= 10;
    } while (n);
    return QString::fromStdString(digits);
}

// The words as jobs: an address, a CIDR network or START-END, each a lookup of its own (two
// addresses are two lookups, never a range). Empty, with the reason in *why, when any word is
// none of these: every such word is named, so that all of them are put right at once.
std::vector<Job> parseJobs(const QStringList& words, QString* why) {
    std::vector<Job> jobs;
    const auto address = [](const QString& word) { return parseIpAddress(word.toStdString()); };
    QStringList notAddresses, badNetworks;
    for (const QString& word : words) {
        const std::string text = word.toStdString();
        if (const auto one = parseIpAddress(text)) {
            // A single address becomes a block whose first and last numbers are the same.
            jobs.push_back({word, {one->v6, one->number, one->number}});
            continue;
        }
        // A slash marks a CIDR network. A word with a slash that fails to parse is reported as a
        // bad network and is never tried as a range.
        if (word.contains(QLatin1Char('/'))) {
            std::string reason;
            const auto network = parseCidr(text, &reason);
            if (!network) {
                badNetworks << QStringLiteral("“%1”%2").arg(word, QString::fromStdString(reason));
                continue;
            }
            jobs.push_back({word, *network});
            continue;
        }
        const qsizetype dash = word.indexOf(QLatin1Char('-'));
        const auto start = dash > 0 ? address(word.left(dash)) : std::nullopt;
        const auto end = dash > 0 ? address(word.mid(dash + 1)) : std::nullopt;
        if (start && end) {
            if (start->v6 != end->v6)
                badNetworks
                    << QStringLiteral("“%1”的起始地址和终止地址须同为 IPv4 或同为 IPv6").arg(word);
            else if (end->number < start->number)
                badNetworks << QStringLiteral(
                                   "“%1”：输入查询的IP网段不正确！！起始地址大于终止地址")
                                   .arg(word);
            else
                jobs.push_back({word, {start->v6, start->number, end->number}});
            continue;
        }
        notAddresses << QStringLiteral("“%1”").arg(word);
    }
    // All non-addresses share one reason, placed first; each bad network follows with its own
    // reason, and the parts are joined by ；.
    QStringList refused = badNetworks;
    if (!notAddresses.isEmpty())
        refused.prepend(notAddresses.join(QStringLiteral("、")) +
                        QStringLiteral("不是完整的 IP 地址、网段或地址范围（写作 a.b.c.d、"
                                       "2400:3200::1、1.2.3.0/24 或 1.2.3.4-1.2.3.9）"));
    // Any refused word discards every job parsed so far, so no lookups run on only part of the
    // input.
    if (refused.isEmpty())
        return jobs;
    *why = refused.join(QStringLiteral("；"));
    return {};
}

} // namespace

// Usage text for --help; the exit codes it lists are the ones run and its helpers return.
QString IpCommand::help() {
    return QStringLiteral(
        "查询 IP 地址（IPv4 或 "
        "IPv6）的地理位置：一个或几个地址、网段、地址范围，或标出文本里的每个地址\n"
        "用法：zorvelta ip ADDRESS|CIDR|START-END… [选项]   每个词单独查询（两个地址是两次查询）\n"
        "      zorvelta ip --annotate [FILE…]  原样输出文本（无文件时读标准输入），\n"
        "                                     在每个地址后写上“ [地理位置]”\n"
        "  --format text|tsv|csv|json  text 为查询窗口的结果格式（默认）；tsv、csv 先写标题行，\n"
        "                        列为 address network country region city district isp owner\n"
        "                        location source；json 每行一个对象，键同上\n"
        "  --tsv                 即 --format tsv\n"
        "  --all                 允许超过 2^24（16777216）个地址的网段或范围（如 0.0.0.0/0）\n"
        "  --source offline|web  数据来源：离线数据库或网页（网页只查 IPv4）；默认与查询窗口相同\n"
        "  --db FILE             用这个数据库查询，可写多次，每个地址由第一个知道它的回答；\n"
        "                        读 qqwry.dat、ipv6wry.db、ip2region .db/.xdb、.mmdb、.ipdb\n"
        "  --db-info             写出用到的每个数据库的格式、日期、网段数和大小\n"
        "  --install-db FILE     检查并为当前用户安装数据库，先于随程序的数据库回答\n"
        "  --find WORD…          列出回答含全部这些词（地名、运营商、单位）的每个网段\n"
        "  --summary [--by country|region|city|isp|asn]  按这一列统计地址个数，多的在前\n"
        "  --help                显示本说明\n"
        "地址写作 a.b.c.d（四段都要写）或 IPv6 的任一写法；网段写作 1.2.3.0/24、2400:3200::/120。\n"
        "范围 START-END 是连续的（1.2.3.250-1.2.4.5 共 12 "
        "个地址），与查询窗口逐段计数的规则不同。\n"
        "本地更正：~/.config/zorvelta/ip-overrides.tsv（或 ZORVELTA_IP_OVERRIDES 指定的文件），\n"
        "每行一个网段或地址、制表符、地理位置；网段内的地址按它回答，source 列为“本地更正”。\n"
        "结果写到标准输出（UTF-8）；读取方提前关闭（如 | head）时安静地结束。\n"
        "退出码：0 全部查到，1 查询失败或被中断，2 用法错误。\n");
}

void IpCommand::stop() {
    // The flag is only read by the loops after they process events; the cancel ends a web fetch
    // that is under way.
    stopRequested_ = true;
    cancel_.cancel();
}

int IpCommand::run(const QStringList& words) {
    // Options in the first list take a value; those in the second are flags.
    const CommandArguments arguments(
        words,
        {QStringLiteral("source"), QStringLiteral("format"), QStringLiteral("db"),
         QStringLiteral("install-db"), QStringLiteral("by")},
        {QStringLiteral("tsv"), QStringLiteral("annotate"), QStringLiteral("all"),
         QStringLiteral("db-info"), QStringLiteral("find"), QStringLiteral("summary")});
    // From here each check runs only while usage is still empty, so the first problem found is the
    // one reported.
    QString usage = arguments.error();
    const bool annotate = arguments.has(QStringLiteral("annotate"));
    const QString sourceName = arguments.value(QStringLiteral("source"));
    if (usage.isEmpty() && arguments.has(QStringLiteral("source")) &&
        sourceName != QLatin1String("offline") && sourceName != QLatin1String("web"))
        usage = QStringLiteral("--source 须为 offline 或 web，而不是“%1”").arg(sourceName);
    // --format wins over --tsv. An unknown format name records the usage error and falls back to
    // Text, only so that format holds a value.
    RowFormat format = arguments.has(QStringLiteral("tsv")) ? RowFormat::Tsv : RowFormat::Text;
    if (arguments.has(QStringLiteral("format"))) {
        const QString name = arguments.value(QStringLiteral("format"));
        const QHash<QString, RowFormat> formats = {{"text", RowFormat::Text},
                                                   {"tsv", RowFormat::Tsv},
                                                   {"csv", RowFormat::Csv},
                                                   {"json", RowFormat::Json}};
        if (!formats.contains(name) && usage.isEmpty())
            usage = QStringLiteral("--format 须为 text、tsv、csv 或 json，而不是“%1”").arg(name);
        format = formats.value(name, RowFormat::Text);
    }
    const bool databaseWork =
        arguments.has(QStringLiteral("install-db")) || arguments.has(QStringLiteral("db-info"));
    if (usage.isEmpty() && databaseWork && !arguments.positional().isEmpty())
        usage = QStringLiteral("--install-db 和 --db-info 不带地址");
    const bool find = arguments.has(QStringLiteral("find"));
    const bool summary = arguments.has(QStringLiteral("summary"));
    // Country is the column when --by is absent; columnNamed changes summaryColumn only for a
    // known name.
    AddressSummary::Column summaryColumn = AddressSummary::Column::Country;
    if (usage.isEmpty() && arguments.has(QStringLiteral("by")) &&
        !AddressSummary::columnNamed(arguments.value(QStringLiteral("by")), &summaryColumn))
        usage = QStringLiteral("--by 须为 country、region、city、isp 或 asn，而不是“%1”")
                    .arg(arguments.value(QStringLiteral("by")));
    if (usage.isEmpty() && find && (summary || annotate))
        usage = QStringLiteral("--find 不与 --summary 或 --annotate 同用");
    if (usage.isEmpty() && find && arguments.positional().isEmpty())
        usage = QStringLiteral("--find 需要至少一个词（地名、运营商或单位）");
    if (usage.isEmpty() && (find || summary) && sourceName == QLatin1String("web"))
        usage = QStringLiteral("--find 和 --summary 只用数据库");
    std::vector<Job> jobs;
    // Only a plain lookup parses its words as addresses. --find takes them as search words,
    // --annotate as file names, and database work takes none.
    if (usage.isEmpty() && !annotate && !databaseWork && !find) {
        if (arguments.positional().isEmpty())
            usage = QStringLiteral("需要至少一个地址、网段或范围");
        else
            jobs = parseJobs(arguments.positional(), &usage);
    }
    // A slip of a prefix or a range's end would otherwise print millions of rows.
    const IpNumber kLargest = IpNumber(1) << 24;
    for (const Job& job : jobs)
        if (usage.isEmpty() && !arguments.has(QStringLiteral("all")) &&
            (job.block.size() == 0 || job.block.size() > kLargest))
            usage = QStringLiteral("“%1”有 %2 个地址，超过 16777216（2^24）个；"
                                   "确要全部查询请加 --all")
                        .arg(job.word, job.block.size() == 0 ? QStringLiteral("2^128")
                                                             : numberText(job.block.size()));
    const bool web = sourceName == QLatin1String("web");
    if (usage.isEmpty() && web && annotate)
        usage = QStringLiteral("--annotate 只用离线数据库");
    for (const Job& job : jobs)
        if (usage.isEmpty() && web && job.block.v6)
            usage = QStringLiteral("网页只查 IPv4 地址，“%1”是 IPv6").arg(job.word);
    // Every usage problem ends here with exit code 2, before any database is opened or any row
    // written.
    if (!usage.isEmpty()) {
        console_.err(QStringLiteral("zorvelta ip：%1（见 zorvelta ip --help）\n").arg(usage));
        return 2;
    }

    const Settings settings = Settings::fromEnvironment();
    // Installing opens no lookup database and returns its own exit code.
    if (arguments.has(QStringLiteral("install-db")))
        return installDatabaseCommand(arguments.value(QStringLiteral("install-db")), console_);
    // The web source uses no database files, so the list stays empty. Otherwise chosenDatabases
    // decides: the --db files, or the installed ones followed by the bundled one.
    const QStringList databasePaths =
        web ? QStringList()
            : chosenDatabases(arguments.values(QStringLiteral("db")), settings.ipDatabasePath);
    if (find) {
        LocationSet all;
        QString problem;
        // With no chosen paths, --find searches the bundled database alone, read as a whole copy.
        if (!all.open(databasePaths.isEmpty() ? QStringList{settings.ipDatabasePath}
                                              : databasePaths,
                      ByteSource::Access::Copy, &problem)) {
            console_.err(QStringLiteral("zorvelta ip：数据库不可用：%1\n").arg(problem));
            return 1;
        }
        // With SIGPIPE ignored, writing to a closed pipe fails with an error instead of ending the
        // process, and BlockOutput then marks itself broken.
        std::signal(SIGPIPE, SIG_IGN);
        BlockOutput out;
        uint64_t count = 0;
        // The callback returns false once the reader is gone, so the walk over the networks stops
        // early.
        const bool walked = writeFoundNetworks(
            all, arguments.positional(), format,
            [&](std::string_view text) {
                out.append(text);
                return !out.broken();
            },
            &count, &problem);
        out.flush();
        if (!walked) {
            console_.err(QStringLiteral("zorvelta ip：数据库读取出错：%1\n").arg(problem));
            return 1;
        }
        // The count goes to the error stream only when a person watches a terminal, so piped
        // output holds nothing but rows.
        if (console_.errIsTerminal())
            console_.err(QStringLiteral("找到 %1 个网段\n").arg(qulonglong(count)));
        return 0;
    }
    if (arguments.has(QStringLiteral("db-info")))
        return printDatabaseInfo(databasePaths.isEmpty() ? QStringList{settings.ipDatabasePath}
                                                         : databasePaths,
                                 console_);
    IpNumber addressCount = 0;
    for (const Job& job : jobs)
        addressCount += job.block.size();
    // A few addresses read the few pieces of the files they need; a long job copies them.
    constexpr IpNumber kFewAddresses = 64;
    const bool fewAddresses =
        !annotate && !summary && addressCount > 0 && addressCount <= kFewAddresses;
    LocationSet databases;
    if (!databasePaths.isEmpty()) {
        QString problem;
        if (!databases.open(databasePaths,
                            fewAddresses ? ByteSource::Access::Pieces : ByteSource::Access::Copy,
                            &problem)) {
            console_.err(QStringLiteral("zorvelta ip：数据库不可用：%1\n").arg(problem));
            return 1;
        }
    }
    // A non-empty member list switches lookups from a single database to the whole set.
    const bool manyDatabases = !databases.members().empty();
    std::optional<IpDatabase> database;
    // The bundled database is opened unless the web may answer. It is skipped when a web host is
    // set and neither --source offline nor --annotate forces the offline source.
    if (!web && !manyDatabases &&
        (!settings.ipLocationHostSet || sourceName == QLatin1String("offline") || annotate))
        database.emplace(settings.ipDatabasePath,
                         fewAddresses ? ByteSource::Access::Pieces : ByteSource::Access::Copy);
    IpSource source;
    if (manyDatabases) {
        source = databaseSetSource(settings, databases);
    } else if (sourceName == QLatin1String("offline") || annotate) {
        // database is present here. --source offline or --annotate satisfies the condition above,
        // and web with annotate was refused earlier.
        if (database->state() != IpDatabase::State::Ready) {
            console_.err(QStringLiteral("zorvelta ip：离线数据库不可用：%1\n%2\n")
                             .arg(database->problem(), database->path()));
            return 1;
        }
        // Clearing the host in a copy makes chooseIpSource settle on the database even when the
        // settings name a web host.
        Settings offline = settings;
        offline.ipLocationHostSet = false;
        source = chooseIpSource(offline, &*database);
    } else {
        // database is null here when a web host is set and no offline source was asked for.
        source = chooseIpSource(settings, database ? &*database : nullptr);
    }
    // The source label is shown only at a terminal, and never while annotating.
    if (console_.errIsTerminal() && !annotate)
        console_.err(source.label + QLatin1Char('\n'));
    if (source.corrections) {
        // Named whether or not anyone watches: a skipped line changes answers.
        const auto& problems = source.corrections->problems();
        // At most 20 problems are named one by one; any beyond that are counted in one line.
        constexpr size_t kNamed = 20;
        for (size_t i = 0; i < problems.size() && i < kNamed; ++i)
            console_.err(QStringLiteral("zorvelta ip：本地更正文件“%1”%2\n")
                             .arg(source.corrections->path(), correctionProblemText(problems[i])));
        if (problems.size() > kNamed)
            console_.err(QStringLiteral("zorvelta ip：本地更正文件另有 %1 行有误\n")
                             .arg(qsizetype(problems.size() - kNamed)));
    }
    for (const Job& job : jobs)
        if (!source.database && !manyDatabases && job.block.v6) {
            console_.err(
                QStringLiteral("zorvelta ip：网页只查 IPv4 地址，“%1”是 IPv6\n").arg(job.word));
            return 2;
        }

    // A reader that goes away ends the output quietly, not the process.
    std::signal(SIGPIPE, SIG_IGN);
    BlockOutput out;
    // answers stays empty when the source has no database; the web loop below is then the one
    // used.
    std::optional<DatabaseAnswers> answers;
    if (manyDatabases)
        answers.emplace(databases, source.corrections.get());
    else if (source.database)
        answers.emplace(*source.database, source.corrections.get());
    if (summary) {
        std::vector<IpBlock> blocks;
        for (const Job& job : jobs)
            blocks.push_back(job.block);
        return runSummary(*answers, blocks, arguments.positional(), annotate, int(summaryColumn),
                          format, out);
    }
    if (annotate)
        return runAnnotate(*answers, arguments.positional(), out);

    // The ASN column is written only when the database set has one, and the header and every row
    // follow the same choice.
    const bool withAsn = databases.hasAsn();
    out.append(rowHeader(format, withAsn));
    QString damage;
    bool failed = false;
    IpNumber total = 0;
    for (const Job& job : jobs)
        total += job.block.size();
    quint64 done = 0;
    // Progress is shown only for more than one address.
    const bool showProgress = total > 1;
    if (showProgress)
        console_.progress(0, quint64(total), QStringLiteral("个地址"));
    quint64 sinceEvents = 0;
    // Lets the interrupt in now and then; false when the run is to end.
    const auto keepGoing = [&](quint64 lines) {
        // Each call adds its lines plus 64, so events run at least every 65536 rows or every 1024
        // networks. keepGoing(65536) always reaches the mark, while keepGoing(0) after one-address
        // networks needs 1024 calls, since 1024 × 64 = 65536.
        sinceEvents += lines + 64;
        // Between those moments only a broken output ends the run; a stop waits until the next
        // check.
        if (sinceEvents < 65536)
            return !out.broken();
        sinceEvents = 0;
        ProcessEvents();
        if (showProgress)
            console_.progress(done, quint64(total), QStringLiteral("个地址"));
        return !stopRequested_ && !out.broken();
    };

    if (answers) {
        for (const Job& job : jobs) {
            // One walk of the tree for each network the block crosses, not for each address.
            IpNumber at = job.block.first;
            for (;;) {
                const IpAddress address{job.block.v6, at};
                const DatabaseAnswers::Answer answer = answers->lookup(address);
                if (answer.damaged) {
                    damage = answer.damage;
                    failed = true;
                    break;
                }
                const int bits = job.block.v6 ? 128 : 32;
                const int hostBits = bits - answer.sameAnswerLength;
                const IpNumber mask =
                    hostBits >= 128 ? ~IpNumber(0) : (IpNumber(1) << hostBits) - 1;
                const IpNumber last = std::min(at | mask, job.block.last);
                // Copied so that the network text can be set without changing the answer itself.
                AnswerColumns columns = *answer.columns;
                columns.network = networkText(address, answer.networkPrefixLength);
                // Prefix and suffix are built once per network; only the address changes between
                // its rows.
                const std::string prefix = rowPrefix(format, columns);
                const std::string suffix = rowSuffix(format, columns, withAsn);
                const IpNumber count = last - at + 1;
                if (!job.block.v6) {
                    for (uint32_t a = uint32_t(at);; ++a) {
                        char* row = out.reserve(prefix.size() + 15 + suffix.size());
                        std::memcpy(row, prefix.data(), prefix.size());
                        size_t length = prefix.size();
                        length += writeIpv4(a, row + length);
                        std::memcpy(row + length, suffix.data(), suffix.size());
                        out.commit(length + suffix.size());
                        // Every 65536 addresses, when the low 16 bits are all ones, the loop asks
                        // keepGoing whether to go on, even inside one long network.
                        if (a == uint32_t(last) || ((a & 0xffff) == 0xffff && !keepGoing(65536)))
                            break;
                    }
                } else {
                    for (IpNumber a = at;; ++a) {
                        out.append(prefix);
                        out.append(ipText({true, a}));
                        out.append(suffix);
                        if (a == last || ((a & 0xffff) == 0xffff && !keepGoing(65536)))
                            break;
                    }
                }
                // done counts addresses for the progress display. The walk ends at the block's
                // last address or when keepGoing says stop; otherwise it goes on at the first
                // address past this network.
                done += quint64(count);
                if (!keepGoing(0) || last == job.block.last)
                    break;
                at = last + 1;
            }
            if (failed || stopRequested_ || out.broken())
                break;
        }
    } else {
        const std::unique_ptr<QNetworkAccessManager> network = newFetchManager();
        for (const Job& job : jobs) {
            // Each address is its own fetch, IPv4 only. Events run before each fetch, so a stop is
            // seen between addresses.
            for (IpNumber at = job.block.first; !failed; ++at) {
                ProcessEvents();
                if (stopRequested_ || out.broken())
                    break;
                const std::string text = ipText({false, at});
                const std::string prefix = rowPrefix(format);
                const QByteArray address = QByteArray::fromStdString(text);
                // Called with a reply block. Its location is the only column filled besides the
                // source.
                const auto print = [&](const QByteArray& block) {
                    AnswerColumns columns;
                    columns.location = blockLocation(blockText(block)).toStdString();
                    columns.source = "网页";
                    out.append(prefix);
                    out.append(text);
                    out.append(rowSuffix(format, columns));
                };
                FetchOptions options;
                options.cancel = &cancel_;
                options.manager = network.get();
                // A result of 0 from QueryIpLocation marks failure and ends the loop after this
                // address.
                failed =
                    QueryIpLocation(settings.ipLocationHost.toUtf8(), address, print, options) == 0;
                ++done;
                if (showProgress)
                    console_.progress(done, quint64(total), QStringLiteral("个地址"));
                // Flushed after every address, so each answer shows as soon as it arrives.
                out.flush();
                // Compared before ++at, so a block ending at the top address does not wrap around.
                if (at == job.block.last)
                    break;
            }
            if (failed || stopRequested_ || out.broken())
                break;
        }
    }
    out.flush();
    if (showProgress)
        console_.endProgress();
    // A reader that went away is not an error: exit 0, with nothing on the error stream.
    if (out.broken())
        return 0;
    if (stopRequested_) {
        console_.err(QStringLiteral("查询已中断。\n"));
        return 1;
    }
    if (failed) {
        // With no damage text, the general failure message is used; otherwise the message tells a
        // set of databases apart from the single offline one.
        console_.err(damage.isEmpty() ? QStringLiteral("读取信息失败！！\n")
                     : manyDatabases  ? QStringLiteral("数据库读取出错：%1\n").arg(damage)
                                     : QStringLiteral("离线数据库已损坏：%1\n").arg(damage));
        return 1;
    }
    return 0;
}

int IpCommand::runAnnotate(DatabaseAnswers& answers, const QStringList& files, BlockOutput& out) {
    constexpr size_t kChunk = 1 << 20;
    // Copies the text up to the end of each found address, then adds " [location]". A damaged
    // answer leaves the brackets empty. The tail after the last address is copied at the end.
    const auto annotateText = [&](std::string_view text) {
        size_t copied = 0;
        findAddresses(text, [&](const FoundAddress& found) {
            const DatabaseAnswers::Answer answer = answers.lookup(found.address);
            out.append(text.data() + copied, found.offset + found.length - copied);
            copied = found.offset + found.length;
            out.append(" [");
            if (!answer.damaged)
                out.append(answer.columns->location);
            out.append("]");
        });
        out.append(text.data() + copied, text.size() - copied);
    };
    // Reads fd to its end in chunks, each cut where no address is split; what follows the cut
    // waits for the next chunk, however long it is. The errno of a failed read, else 0.
    const auto annotateFile = [&](int fd) {
        std::string text;
        for (;;) {
            const size_t had = text.size();
            // The buffer grows by a chunk for the read and is cut back to what arrived. errno is
            // saved first, before anything else can change it.
            text.resize(had + kChunk);
            const ssize_t got = ::read(fd, text.data() + had, kChunk);
            const int error = got < 0 ? errno : 0;
            text.resize(had + size_t(std::max<ssize_t>(got, 0)));
            if (error == EINTR)
                continue;
            if (got <= 0) {
                // What was read before an error is passed through too.
                annotateText(text);
                return error;
            }
            // safeCut is given where this read began. The text before the cut is annotated and
            // dropped; the rest is carried into the next round.
            const size_t cut = safeCut(text, had);
            annotateText(std::string_view(text.data(), cut));
            text.erase(0, cut);
            // Events run once per chunk, so a stop takes effect within about 1 MiB of input.
            ProcessEvents();
            if (stopRequested_ || out.broken())
                return 0;
        }
    };
    QStringList names = files;
    // No files means standard input, named "-".
    if (names.isEmpty())
        names.append(QStringLiteral("-"));
    int status = 0;
    for (const QString& name : names) {
        int error = 0;
        if (name == QLatin1String("-")) {
            error = annotateFile(STDIN_FILENO);
        } else {
            QFile file(name);
            // Unbuffered, because the file is read through its descriptor with read(2), not
            // through QFile.
            if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                // Flushing first puts out the text already annotated before the message about this
                // file. The file still counts toward exit 1, and the remaining files are
                // processed.
                out.flush();
                console_.err(QStringLiteral("zorvelta ip：无法读取“%1”：%2\n")
                                 .arg(name, file.errorString()));
                status = 1;
                continue;
            }
            error = annotateFile(file.handle());
        }
        if (error) {
            // Not the end of the text: whoever reads the output must not take it for all of it.
            out.flush();
            console_.err(QStringLiteral("zorvelta ip：读取“%1”时出错：%2\n")
                             .arg(name == QLatin1String("-") ? QStringLiteral("标准输入") : name,
                                  QString::fromLocal8Bit(std::strerror(error))));
            status = 1;
        }
        if (stopRequested_ || out.broken())
            break;
    }
    out.flush();
    if (out.broken())
        return 0;
    if (stopRequested_) {
        console_.err(QStringLiteral("查询已中断。\n"));
        return 1;
    }
    // 1 when any file could not be opened or read completely, else 0.
    return status;
}

int IpCommand::runSummary(DatabaseAnswers& answers, const std::vector<IpBlock>& blocks,
                          const QStringList& files, bool texts, int column, RowFormat format,
                          BlockOutput& out) {
    AddressSummary summary{AddressSummary::Column(column)};
    QString damage;
    bool damaged = false;
    int status = 0;
    // Blocks are counted by summariseBlocks, which calls back to let events in and stops once a
    // stop is asked for.
    if (!texts) {
        damaged = !summariseBlocks(
            answers, blocks, summary,
            [this] {
                ProcessEvents();
                return !stopRequested_;
            },
            &damage);
    } else {
        QStringList names = files;
        if (names.isEmpty())
            names.append(QStringLiteral("-"));
        for (const QString& name : names) {
            QFile file(name);
            // "-" wraps the process's standard input in a QFile.
            const bool opened = name == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                           : file.open(QIODevice::ReadOnly);
            if (!opened) {
                console_.err(QStringLiteral("zorvelta ip：无法读取“%1”：%2\n")
                                 .arg(name, file.errorString()));
                status = 1;
                continue;
            }
            const QByteArray text = file.readAll();
            // A read error is reported, and the part that was read is still counted.
            if (file.error() != QFileDevice::NoError) {
                console_.err(QStringLiteral("zorvelta ip：读取“%1”时出错：%2\n")
                                 .arg(name, file.errorString()));
                status = 1;
            }
            // Damage in a database ends the whole summary, and no table is written.
            if (!summariseText(answers, std::string_view(text.constData(), size_t(text.size())),
                               summary, &damage)) {
                damaged = true;
                break;
            }
        }
    }
    if (damaged) {
        console_.err(QStringLiteral("数据库读取出错：%1\n").arg(damage));
        return 1;
    }
    // A stop also ends with no table; the counts so far are dropped.
    if (stopRequested_) {
        console_.err(QStringLiteral("查询已中断。\n"));
        return 1;
    }
    // The table is written once, after every block or file has been counted.
    out.append(summary.text(format));
    out.flush();
    return status;
}
