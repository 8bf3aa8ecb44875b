// zorvelta ip run from a shell: the program as a process over a database file made here.
#include "ipdb_writer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

struct Ended {
    int exitCode = -1;
    bool crashed = false; // ended by a signal or never ended
    QByteArray out;
    QString err;
};

class IpCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Runs the program without a display; onOutput sees standard output as it grows and may
    // act on the process.
    Ended run(const QStringList& arguments,
              const std::function<void(QProcess&, const QByteArray&)>& onOutput = {}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert("ZORVELTA_IP_DB", database_);
        environment.remove("ZORVELTA_IP_HOST");
        process.setProcessEnvironment(environment);
        QEventLoop loop;
        QByteArray out;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
            out += process.readAllStandardOutput();
            if (onOutput)
                onOutput(process, out);
        });
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(120000);
        process.start(QStringLiteral(ZORVELTA_PROGRAM), arguments);
        loop.exec();
        Ended ended;
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end: " << arguments.join(' ').toStdString();
            ended.crashed = true;
        }
        out += process.readAllStandardOutput();
        ended.crashed = ended.crashed || process.exitStatus() != QProcess::NormalExit;
        ended.exitCode = process.exitCode();
        ended.out = out;
        ended.err = QString::fromUtf8(process.readAllStandardError());
        return ended;
    }

    // Every IPv4 address has a record: the lower half in Beijing, the upper in Shanghai.
    void writeDatabase() {
        IpdbWriter writer;
        writer.add(0, 1, {"中国", "北京", "北京", "", "", "电信"});
        writer.add(0x80000000u, 1, {"中国", "上海", "上海", "", "", "联通"});
        database_ = path("test.ipdb");
        QFile file(database_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(writer.build().bytes);
    }

    QTemporaryDir dir_;
    QString database_ = dir_.filePath("missing.ipdb");
};

// The database file cut short or copied over while a long range runs: the run goes on with
// the answers it read at the start, and ends on the interrupt like any other run.
TEST_F(IpCommandTest, ARangeOutlivesItsDatabaseFileChangingUnderIt) {
    writeDatabase();
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"truncated", [&] { ASSERT_TRUE(QFile::resize(database_, 0)); }},
        {"overwritten in place",
         [&] {
             QFile file(database_);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.write(QByteArray(int(file.size()), '\xff'));
         }},
    };
    for (const auto& c : changes) {
        writeDatabase();
        qsizetype changedAt = -1;
        bool interrupted = false;
        const Ended ended =
            run({"ip", "1.0.0.0", "255.255.255.255", "--tsv"},
                [&](QProcess& process, const QByteArray& out) {
                    if (changedAt < 0 && out.contains('\n')) {
                        changedAt = out.size();
                        c.change();
                    } else if (changedAt >= 0 && !interrupted && out.size() > changedAt + 4096) {
                        interrupted = true;
                        ::kill(pid_t(process.processId()), SIGINT);
                    }
                });
        ASSERT_FALSE(ended.crashed) << c.name;
        EXPECT_EQ(ended.exitCode, 1) << c.name << ": " << ended.err.toStdString();
        EXPECT_TRUE(ended.err.contains("查询已中断")) << c.name << ": " << ended.err.toStdString();
        // Lines read well after the change still carry the location.
        const QList<QByteArray> lines = ended.out.mid(changedAt + 2048).split('\n');
        ASSERT_GT(lines.size(), 10) << c.name;
        EXPECT_EQ(QString::fromUtf8(lines.at(1).split('\t').value(1)), "北京 电信") << c.name;
    }
}

} // namespace
