/*
 * Splits a command's words into positional words, valued options and switches in one pass. Only
 * the first problem is kept in error_, and parsing goes on past it. values_ holds the last value
 * of each option, and repeated_ holds every value in order; number() and integer() later read
 * values_.
 */
#include "cli/command_arguments.h"

CommandArguments::CommandArguments(const QStringList& words, const QSet<QString>& valued,
                                   const QSet<QString>& switches) {
    bool optionsEnded = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        // A lone "--", a word with a single dash such as "-x", and every word after the end of the
        // options are positional; only the first "--" ends the options, and a second one is kept
        // as a positional word.
        if (optionsEnded || !word.startsWith(QLatin1String("--")) || word.size() == 2) {
            if (word == QLatin1String("--") && !optionsEnded)
                optionsEnded = true;
            else
                positional_.append(word);
            continue;
        }
        QString name = word.mid(2);
        QString value;
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        const bool inlineValue = equals >= 0;
        if (inlineValue) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        }
        // A switch written as "--name=value" is not taken as a switch: it counts only if name is
        // also valued, and otherwise it is reported as unknown.
        if (switches.contains(name) && !inlineValue) {
            set_.insert(name);
            continue;
        }
        if (!valued.contains(name)) {
            if (error_.isEmpty())
                error_ = QStringLiteral("未知选项 --%1").arg(name);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= words.size()) {
                if (error_.isEmpty())
                    error_ = QStringLiteral("选项 --%1 缺少值").arg(name);
                continue;
            }
            // The next word is taken whatever it looks like: in "--width --height 5", --width gets
            // "--height" and 5 becomes positional.
            value = words[++i];
        }
        values_.insert(name, value);
        repeated_[name].append(value);
    }
}

int CommandArguments::number(const QString& name, int fallback, int low, int high,
                             QString* error) const {
    if (!values_.contains(name))
        return fallback;
    bool ok = false;
    const int value = values_.value(name).toInt(&ok);
    // toInt fails on empty text and on anything that is not an integer, so with low 1 and high 100
    // both "--quality=abc" and "--quality=120" give fallback.
    if (ok && value >= low && value <= high)
        return value;
    if (error->isEmpty())
        *error = QStringLiteral("--%1 须为 %2 到 %3 的整数，而不是“%4”")
                     .arg(name)
                     .arg(low)
                     .arg(high)
                     .arg(values_.value(name));
    return fallback;
}

int CommandArguments::integer(const QString& name, int fallback, const QString& expectation,
                              QString* error) const {
    if (!values_.contains(name))
        return fallback;
    bool ok = false;
    const int value = values_.value(name).toInt(&ok);
    if (ok)
        return value;
    if (error->isEmpty())
        *error = QStringLiteral("--%1：%2，而不是“%3”").arg(name, expectation, values_.value(name));
    return fallback;
}
