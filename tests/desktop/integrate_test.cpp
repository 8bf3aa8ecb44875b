// zorvelta integrate puts the entries into the user's Nautilus and Thunar, each running what it
// says when the file manager runs it; --remove gives back the folders exactly as they were.
#include "cli/console.h"
#include "cli/file_manager_entries.h"
#include "cli/integrate_command.h"
#include "scoped_env.h"
#include "test_pictures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Every file and folder under root: its kind, mode and bytes.
QMap<QString, QByteArray> tree(const QString& root) {
    // Keys are paths relative to root. Values hold the kind, the permission bits in hex and, for
    // files, the bytes, so two snapshots differ on any changed byte, mode or entry.
    QMap<QString, QByteArray> entries;
    // Hidden entries are included, since everything integrate writes lives under .local and
    // .config.
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo entry(walk.next());
        QByteArray what = entry.isDir() ? "dir " : "file ";
        what += QByteArray::number(int(entry.permissions()), 16) + ' ';
        if (entry.isFile()) {
            QFile file(entry.filePath());
            file.open(QIODevice::ReadOnly);
            what += file.readAll();
        }
        // Cutting off the root prefix lets snapshots of a home that was deleted and made again
        // compare equal.
        entries.insert(entry.filePath().mid(root.size()), what);
    }
    return entries;
}

// The arguments a program was run with, one a line, as the stub writes them.
QStringList recordedArguments(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // The stub ends each argument with a NUL byte, so the split leaves one empty piece after the
    // last, which removeLast drops. An empty file gives one empty piece and so an empty list.
    QStringList arguments = QString::fromUtf8(in.readAll()).split('\0');
    arguments.removeLast();
    return arguments;
}

class Integrate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        // HOME points at the temporary home. The XDG variables are emptied, so the defaults under
        // HOME apply and not the machine's real folders.
        homeEnv_.emplace("HOME", home_.path().toUtf8());
        dataEnv_.emplace("XDG_DATA_HOME", QByteArray());
        configEnv_.emplace("XDG_CONFIG_HOME", QByteArray());
        // The program the entries run: a stub that writes down its arguments.
        recorded_ = tools_.filePath("arguments");
        // A space and a quote in the program's name test how the entries quote the command they
        // run.
        program_ = tools_.filePath("my zorvelta's");
        // The stub prints each of its arguments followed by a NUL into recorded_, so arguments
        // that hold spaces, quotes or newlines stay apart.
        saveBytes("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                      recorded_.toUtf8() + "'\n",
                  program_);
        // Read and execute only, which is all the entries need to run it.
        QFile::setPermissions(program_, QFile::ReadOwner | QFile::ExeOwner);
    }
    int integrate(const QStringList& words) {
        Console console;
        // Returns the command's exit status: 0 on success, and 2 for an unknown option, as the
        // last test checks.
        return IntegrateCommand(console, program_).run(words);
    }
    QString home(const QString& path) const { return home_.filePath(path); }

    QTemporaryDir home_, tools_;
    std::optional<ScopedEnv> homeEnv_, dataEnv_, configEnv_;
    QString recorded_, program_;
};

// The names file managers hand over, the awkward ones included.
const QStringList kPaths{"/p/a b.jpg", "-dash.png", "it's \"$HOME\" `x`.jpg"};

TEST_F(Integrate, NautilusScriptsRunTheEntryWithTheChosenFiles) {
    ASSERT_EQ(integrate({}), 0);
    const QString scripts = home(".local/share/nautilus/scripts/Zorvelta/");
    for (const FileManagerEntry& entry : fileManagerEntries()) {
        SCOPED_TRACE(entry.name.toStdString());
        const QString script = scripts + entry.name;
        // Each entry has an executable script named after it in the Zorvelta folder of Nautilus's
        // scripts.
        ASSERT_TRUE(QFileInfo(script).isExecutable());
        // As Nautilus runs a script: the chosen names as its arguments.
        QFile::remove(recorded_);
        EXPECT_EQ(QProcess::execute(script, kPaths), 0);
        // The entry's words, then --, then the names unchanged, so a name beginning with a dash is
        // not read as an option.
        EXPECT_EQ(recordedArguments(recorded_), entry.words + QStringList{"--"} + kPaths);
    }
}

TEST_F(Integrate, ThunarActionsRunTheEntryWithTheChosenFiles) {
    ASSERT_EQ(integrate({}), 0);
    QFile file(home(".config/Thunar/uca.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    const QList<FileManagerEntry> entries = fileManagerEntries();
    // By default . does not match a newline, so each command element on its own line is one match.
    const QRegularExpression command("<command>(.*)</command>");
    auto match = command.globalMatch(xml);
    for (const FileManagerEntry& entry : entries) {
        SCOPED_TRACE(entry.name.toStdString());
        ASSERT_TRUE(match.hasNext());
        QString line = match.next().captured(1);
        // XML entities are undone with &amp; last, so that text such as &amp;lt; is not decoded
        // twice.
        line.replace("&quot;", "\"")
            .replace("&lt;", "<")
            .replace("&gt;", ">")
            .replace("&#39;", "'");
        line.replace("&amp;", "&");
        // As Thunar does: each path quoted for %F, the line split as a shell splits it.
        QStringList quoted;
        for (const QString& path : kPaths)
            quoted << shellQuoted(path);
        // %F becomes all the quoted paths joined by spaces, as happens when several files are
        // selected.
        line.replace("%F", quoted.join(' '));
        QFile::remove(recorded_);
        // exec puts the command in the shell's place, so the exit status is the stub's own.
        EXPECT_EQ(QProcess::execute("sh", {"-c", "exec " + line}), 0);
        EXPECT_EQ(recordedArguments(recorded_), entry.words + QStringList{"--"} + kPaths);
    }
    // Exactly one command for each entry, in the entries' order, and none beyond them.
    EXPECT_FALSE(match.hasNext());
}

TEST_F(Integrate, RemoveLeavesTheFoldersAsTheyWere) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const QList<Case> cases{
        {"a home with nothing of either", [] {}},
        {"the user's own scripts and Thunar actions",
         [this] {
             // The user's own script, Thunar file and a file in the program's data folder, all of
             // which removal must leave exactly as they are.
             QDir().mkpath(home(".local/share/nautilus/scripts"));
             saveBytes("#!/bin/sh\necho mine\n", home(".local/share/nautilus/scripts/mine.sh"));
             QDir().mkpath(home(".config/Thunar"));
             saveBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<name>"
                       "终端</name>\n\t<unique-id>1-1</unique-id>\n\t<command>exo-open %f"
                       "</command>\n</action>\n</actions>\n",
                       home(".config/Thunar/uca.xml"));
             QDir().mkpath(home(".local/share/zorvelta"));
             saveBytes("skin", home(".local/share/zorvelta/SkinH.She"));
         }},
        {"an empty scripts folder and an empty uca.xml of the user's",
         [this] {
             QDir().mkpath(home(".local/share/nautilus/scripts"));
             QDir().mkpath(home(".config/Thunar"));
             saveBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n",
                       home(".config/Thunar/uca.xml"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The home is emptied and made again between cases, so each case starts from only what its
        // prepare writes.
        QDir(home_.path()).removeRecursively();
        QDir().mkpath(home_.path());
        c.prepare();
        const QMap<QString, QByteArray> before = tree(home_.path());
        ASSERT_EQ(integrate({}), 0);
        // Integrate must change something, or the equality after removal would prove nothing.
        EXPECT_NE(tree(home_.path()), before);
        // Twice is as once.
        ASSERT_EQ(integrate({}), 0);
        const QString uca = home(".config/Thunar/uca.xml");
        QFile file(uca);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // After two runs there is still one action for each entry, not two.
        EXPECT_EQ(file.readAll().count("<unique-id>zorvelta-"), fileManagerEntries().size());
        ASSERT_EQ(integrate({"--remove"}), 0);
        // Removal restores the snapshot exactly: every entry integrate added is gone, and the
        // user's files keep their bytes and modes.
        EXPECT_EQ(tree(home_.path()), before);
    }
    // An unknown option makes the command exit with 2.
    EXPECT_EQ(integrate({"--frobnicate"}), 2);
}

} // namespace
