#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The words after a command: "--name value" or "--name=value" options, bare "--name"
// switches, and the rest in order. "--" ends the options.
class CommandArguments {
public:
    // Empty error() when every option is known and every valued option has its value.
    CommandArguments(const QStringList& words, const QSet<QString>& valued,
                     const QSet<QString>& switches);

    const QString& error() const { return error_; }
    const QStringList& positional() const { return positional_; }
    bool has(const QString& name) const { return values_.contains(name) || set_.contains(name); }
    QString value(const QString& name, const QString& fallback = {}) const {
        return values_.value(name, fallback);
    }
    // Every value of an option that may be given more than once, in order (value() is the last).
    QStringList values(const QString& name) const { return repeated_.value(name); }
    // The option as a whole number from low to high; fallback when it was not given. On a bad
    // value, fallback and *error set (when it is still empty).
    int number(const QString& name, int fallback, int low, int high, QString* error) const;
    // The option as a whole number; fallback when it was not given. When the value is no whole
    // number, fallback and *error set (when it is still empty) to "--name：" and expectation,
    // which says in the user's words what the option takes ("宽度须为正整数").
    int integer(const QString& name, int fallback, const QString& expectation,
                QString* error) const;

private:
    QStringList positional_;
    QHash<QString, QString> values_;
    QHash<QString, QStringList> repeated_;
    QSet<QString> set_;
    QString error_;
};
