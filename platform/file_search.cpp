/*
 * Lists the files of one folder, hidden ones included, whose names match a wildcard, sorted
 * case-insensitively, and hands them out one by one: start collects the matches and returns the
 * first, next each following one, then an empty string.
 */
#include "platform/file_search.h"

#include <QDir>

#include <algorithm>

namespace {

bool sameLetter(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// Classic greedy matcher with one back-track point for the last '*' seen.
bool match(QStringView pattern, QStringView name) {
    qsizetype p = 0, n = 0;
    qsizetype starAt = -1, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || sameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            // The last star swallows one more letter and matching resumes after it: for "a*c" and
            // "abc", the star first takes nothing, 'b' fails against 'c', then the star takes 'b'.
            p = starAt + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

bool matchesWildcard(const QString& pattern, const QString& name) {
    // Also matches names without a dot, which the plain matcher would reject.
    if (pattern == QLatin1String("*.*"))
        return true;
    return match(pattern, name);
}

bool fileNameLess(const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    // Names equal but for case keep a fixed order, "A" before "a".
    return folded != 0 ? folded < 0 : a < b;
}

QString FileSearch::start(const QString& pattern) {
    close();
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString wildcard = pattern.mid(slash + 1);
    QString folder = slash < 0 ? QStringLiteral(".") : pattern.left(slash);
    // A pattern such as "/x*" searches the root.
    if (slash == 0)
        folder = QStringLiteral("/");
    if (wildcard.isEmpty())
        return {};

    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (matchesWildcard(wildcard, name))
            names_.append(name);
    }
    std::sort(names_.begin(), names_.end(), fileNameLess);
    return next();
}

QString FileSearch::next() {
    if (next_ >= names_.size())
        return {};
    return names_[next_++];
}

void FileSearch::close() {
    names_ = QStringList();
    next_ = 0;
}
