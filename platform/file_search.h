#pragma once

#include <QString>
#include <QStringList>

// Windows-like wildcard match of a bare file name: '*' stands for any run of characters (none
// included), '?' for exactly one; letters match whatever their case. "*.*" matches every name,
// with or without a dot, as on Windows.
bool matchesWildcard(const QString& pattern, const QString& name);

// The order in which a search gives its names: ignoring letter case, ties broken by the exact
// characters so the order never depends on how the file system lists a folder.
bool fileNameLess(const QString& a, const QString& b);

// The runtime's file search: started with a pattern (a folder, "/", then a wildcard name), then
// continued name by name, then closed. Gives bare names of the folder's files (not its
// sub-folders; nor sockets, pipes or broken links, which cannot be read as pictures) that match,
// sorted by fileNameLess; a folder that does not exist or cannot be read has no matches. An empty
// folder part ("/*.jpg") is the root folder.
class FileSearch {
public:
    // Starts a new search, replacing any search held; the first matching name, or empty.
    QString start(const QString& pattern);
    // The next matching name of the search held, or empty when there is none.
    QString next();
    // Ends the search held and releases what it holds.
    void close();

private:
    QStringList names_;
    qsizetype next_ = 0;
};
