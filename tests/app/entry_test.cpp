// The program's entry as a shell meets it: the built program run as a process, its real exit
// code and output, with and without a display.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct Ended {
    bool ended = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program; one that opens a window instead of answering never ends by itself.
Ended runProgram(const QStringList& arguments, bool display) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    // A display the program could open windows on.
    if (display)
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZORVELTA_PROGRAM), arguments);
    Ended ended;
    ended.ended = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    ended.exitCode = process.exitCode();
    ended.out = QString::fromUtf8(process.readAllStandardOutput());
    ended.err = QString::fromUtf8(process.readAllStandardError());
    return ended;
}

} // namespace

// --help, -h and --version answer and leave, with a display or without one; any other option
// before a command word is bad usage.
TEST(ProgramEntry, OptionsAnswerWithoutAWindow) {
    const Ended help = runProgram({"help"}, false);
    ASSERT_TRUE(help.ended);
    ASSERT_EQ(help.exitCode, 0);
    ASSERT_TRUE(help.out.startsWith("用法：zorvelta")) << help.out.toStdString();

    const struct {
        QStringList arguments;
        int exitCode;
        QString out; // exactly; null: nothing checked beyond emptiness of the other stream
    } table[] = {
        {{"--help"}, 0, help.out},
        {{"-h"}, 0, help.out},
        {{"--help", "resize"}, 0, help.out},
        {{"--version"}, 0, QStringLiteral("zorvelta " ZORVELTA_VERSION "\n")},
        {{"--verbose"}, 2, QString("")},
        {{"-platform", "offscreen"}, 2, QString("")},
        {{"-x", "ip", "1.2.3.4"}, 2, QString("")},
    };
    for (const bool display : {true, false}) {
        for (const auto& row : table) {
            const QString what = row.arguments.join(' ') + (display ? " (display)" : "");
            const Ended run = runProgram(row.arguments, display);
            ASSERT_TRUE(run.ended) << what.toStdString();
            EXPECT_EQ(run.exitCode, row.exitCode) << what.toStdString();
            EXPECT_EQ(run.out, row.out) << what.toStdString();
            if (row.exitCode == 0) {
                EXPECT_EQ(run.err, "") << what.toStdString();
            } else {
                // Names the option, in the program's language, and where help is.
                EXPECT_TRUE(run.err.contains("“" + row.arguments[0] + "”"))
                    << run.err.toStdString();
                EXPECT_TRUE(run.err.contains("zorvelta help")) << run.err.toStdString();
            }
        }
    }
}

// Without arguments the program opens its windows; with no display for them it says so in
// Chinese and points to the commands, which need none.
TEST(ProgramEntry, NoDisplayForTheWindowsIsToldNotAborted) {
    const Ended run = runProgram({}, false);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.contains("没有可用的显示")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("zorvelta help")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("qt.qpa")) << run.err.toStdString();
}
