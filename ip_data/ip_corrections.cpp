#include "ip_data/ip_corrections.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

namespace {

constexpr IpNumber kMappedV4 = IpNumber(0xffff) << 32;
constexpr IpNumber kAll = ~IpNumber(0);
// No sensible line is this long; a longer one is named rather than kept.
constexpr size_t kMaxLineBytes = 4096;

// The index of the highest set bit; x is not 0.
int highestBit(IpNumber x) {
    const uint64_t high = uint64_t(x >> 64);
    return high ? 127 - __builtin_clzll(high) : 63 - __builtin_clzll(uint64_t(x));
}

// Host bits of the largest aligned block around at that starts no lower than start and ends
// below next (no end when there is none): its start keeps at's bits above the highest one
// where at and start - 1 differ, and so on at the end. bits: the kind's width.
template <class Number> int blockAround(Number at, Number start, const Number* next, int bits) {
    int hostBits = bits;
    if (start > 0)
        hostBits = std::min(hostBits, highestBit(at ^ (start - 1)));
    if (next)
        hostBits = std::min(hostBits, highestBit(at ^ *next));
    return hostBits;
}

std::string_view trimmed(std::string_view text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// A line of GBK text (Notepad on a Chinese system saves GBK) as UTF-8 into *utf8: bytes below
// 0x80, or a lead byte 0x81 to 0xFE and a trail byte 0x40 to 0xFE other than 0x7F, each pair one
// the decoder knows. False for any other line.
bool gbkAsUtf8(std::string_view line, std::string* utf8) {
    for (size_t i = 0; i < line.size(); ++i) {
        const uint8_t lead = uint8_t(line[i]);
        if (lead < 0x80)
            continue;
        if (lead == 0x80 || lead == 0xff || i + 1 >= line.size())
            return false;
        const uint8_t trail = uint8_t(line[++i]);
        if (trail < 0x40 || trail == 0x7f || trail == 0xff)
            return false;
    }
    QStringDecoder decoder("GBK");
    if (!decoder.isValid())
        return false;
    const QString text = decoder(QByteArrayView(line.data(), qsizetype(line.size())));
    if (decoder.hasError() || text.contains(QChar::ReplacementCharacter))
        return false;
    *utf8 = text.toStdString();
    return true;
}

QString quoted(std::string_view text) {
    constexpr size_t kShown = 60;
    QString shown = QString::fromUtf8(text.data(), qsizetype(std::min(text.size(), kShown)));
    if (text.size() > kShown)
        shown += QStringLiteral("…");
    return QStringLiteral("“%1”").arg(shown);
}

} // namespace

IpCorrections IpCorrections::parse(std::string_view text) {
    IpCorrections corrections;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    int number = 0;
    for (size_t from = 0; from <= text.size();) {
        const size_t end = std::min(text.find('\n', from), text.size());
        std::string_view line = text.substr(from, end - from);
        from = end + 1;
        ++number;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty() || line.front() == '#')
            continue;
        const auto skip = [&](const QString& reason) {
            corrections.problems_.push_back({number, reason + QStringLiteral("，已跳过")});
        };
        if (line.size() > kMaxLineBytes) {
            skip(QStringLiteral("这一行太长（超过 %1 字节）").arg(kMaxLineBytes));
            continue;
        }
        // Each line on its own: a file edited in two editors may hold lines of both.
        std::string decoded;
        if (!QByteArrayView(line.data(), qsizetype(line.size())).isValidUtf8()) {
            if (!gbkAsUtf8(line, &decoded)) {
                skip(QStringLiteral("既不是 UTF-8 也不是 GBK 文本"));
                continue;
            }
            line = decoded;
        }
        const size_t gap = line.find_first_of(" \t");
        const std::string_view network = line.substr(0, gap);
        const std::string_view location =
            gap == std::string_view::npos ? std::string_view() : trimmed(line.substr(gap));
        Entry entry;
        if (network.find('/') != std::string_view::npos) {
            const std::optional<IpBlock> block = parseCidr(network, nullptr);
            if (!block) {
                skip(quoted(network) +
                     QStringLiteral("不是网段（写作 1.2.3.0/24 或 2400:3200::/120）"));
                continue;
            }
            entry.v6 = block->v6;
            entry.first = block->first;
            const IpNumber span = block->last - block->first;
            entry.prefixLength = (entry.v6 ? 128 : 32) - (span ? highestBit(span) + 1 : 0);
        } else if (const std::optional<IpAddress> address = parseIpAddress(network)) {
            entry.v6 = address->v6;
            entry.first = address->number;
            entry.prefixLength = entry.v6 ? 128 : 32;
        } else {
            skip(quoted(network) + QStringLiteral("不是 IP 地址或网段"));
            continue;
        }
        if (location.empty()) {
            skip(QStringLiteral("%1后面缺少地理位置（用制表符隔开）").arg(quoted(network)));
            continue;
        }
        entry.network = networkText({entry.v6, entry.first}, entry.prefixLength);
        entry.location = std::string(location);
        entry.line = number;
        corrections.entries_.push_back(std::move(entry));
    }
    corrections.index();
    return corrections;
}

IpCorrections IpCorrections::load(const QString& path) {
    IpCorrections none;
    none.path_ = path;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return none;
    const auto refuse = [&](const QString& reason) {
        none.problems_.push_back({0, reason});
        return none;
    };
    // A pipe or a device could be read forever.
    if (!info.isFile())
        return refuse(QStringLiteral("不是普通文件"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("无法读取：%1").arg(file.errorString()));
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(QStringLiteral("无法读取：%1").arg(file.errorString()));
    if (bytes.size() > kMaxFileBytes)
        return refuse(QStringLiteral("文件太大（超过 %1 MB），不像是更正表")
                          .arg(kMaxFileBytes / 1024 / 1024));
    if (bytes.contains('\0'))
        return refuse(QStringLiteral("不是文本文件"));
    IpCorrections corrections = parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    corrections.path_ = path;
    return corrections;
}

void IpCorrections::index() {
    const auto first = [](const Entry& e) { return e.v6 ? e.first : kMappedV4 | e.first; };
    const auto prefix = [](const Entry& e) { return e.v6 ? e.prefixLength : 96 + e.prefixLength; };
    const auto last = [&](const Entry& e) {
        const int hostBits = 128 - prefix(e);
        return first(e) | (hostBits >= 128 ? kAll : (IpNumber(1) << hostBits) - 1);
    };
    // Wider networks before the ones they hold; of one network written twice, the later line.
    std::stable_sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
        if (first(a) != first(b))
            return first(a) < first(b);
        return prefix(a) < prefix(b);
    });
    std::vector<Entry> kept;
    for (Entry& entry : entries_) {
        if (!kept.empty() && first(kept.back()) == first(entry) &&
            prefix(kept.back()) == prefix(entry)) {
            problems_.push_back(
                {kept.back().line,
                 QStringLiteral("与第 %1 行是同一网段，以第 %1 行为准").arg(entry.line)});
            kept.back() = std::move(entry);
        } else {
            kept.push_back(std::move(entry));
        }
    }
    entries_ = std::move(kept);
    std::stable_sort(problems_.begin(), problems_.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });

    // Networks are nested or apart: a sweep with the open ones on a stack cuts the space into
    // runs of the innermost one.
    runs_ = {{0, -1}};
    const auto begin = [&](IpNumber start, int entry) {
        if (runs_.back().start == start) {
            runs_.back().entry = entry;
            if (runs_.size() > 1 && runs_[runs_.size() - 2].entry == entry)
                runs_.pop_back();
        } else if (runs_.back().entry != entry) {
            runs_.push_back({start, entry});
        }
    };
    std::vector<int> open;
    // Closes the open networks that end before at; false when one ends at the very top.
    const auto closeBefore = [&](IpNumber at, bool all) {
        while (!open.empty() && (all || last(entries_[size_t(open.back())]) < at)) {
            const IpNumber end = last(entries_[size_t(open.back())]);
            open.pop_back();
            if (end == kAll)
                return;
            begin(end + 1, open.empty() ? -1 : open.back());
        }
    };
    for (size_t i = 0; i < entries_.size(); ++i) {
        closeBefore(first(entries_[i]), false);
        open.push_back(int(i));
        begin(first(entries_[i]), int(i));
    }
    closeBefore(0, true);

    v4Starts_.clear();
    v4Entries_.clear();
    for (size_t i = 0; i < runs_.size(); ++i) {
        const bool endsBelow = i + 1 < runs_.size() && runs_[i + 1].start <= kMappedV4;
        if (endsBelow || runs_[i].start > (kMappedV4 | 0xffffffffu))
            continue;
        v4Starts_.push_back(runs_[i].start < kMappedV4 ? 0 : uint32_t(runs_[i].start));
        v4Entries_.push_back(runs_[i].entry);
    }
}

IpCorrections::Match IpCorrections::find(const IpAddress& address) const {
    Match match;
    if (!address.v6) {
        const uint32_t at = address.v4();
        // The last start at or below at, without a branch to mispredict.
        const uint32_t* base = v4Starts_.data();
        for (size_t n = v4Starts_.size(); n > 1; n -= n / 2)
            base = base[n / 2] <= at ? base + n / 2 : base;
        const size_t i = size_t(base - v4Starts_.data());
        if (v4Entries_[i] >= 0)
            match.entry = &entries_[size_t(v4Entries_[i])];
        match.hostBits = blockAround(at, v4Starts_[i],
                                     i + 1 < v4Starts_.size() ? &v4Starts_[i + 1] : nullptr, 32);
        return match;
    }
    const IpNumber at = address.number;
    const auto next = std::upper_bound(runs_.begin(), runs_.end(), at,
                                       [](IpNumber a, const Run& run) { return a < run.start; });
    const auto run = next - 1;
    if (run->entry >= 0)
        match.entry = &entries_[size_t(run->entry)];
    match.hostBits = blockAround(at, run->start, next != runs_.end() ? &next->start : nullptr, 128);
    return match;
}
