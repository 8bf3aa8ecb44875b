// The end of a long run told by the desktop: a notification with the count and 打开文件夹 when
// the window is not the active one, the task bar's progress while it runs; and the file
// managers' quick resize, which tells its result the same way.
#include "cli/console.h"
#include "cli/quick_resize_command.h"
#include "desktop_fixture.h"
#include "resizer/resize_window.h"
#include "scoped_env.h"
#include "test_notifications.h"
#include "test_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int kWaitMs = 30000;

class RunEnd : public DesktopWindows {
protected:
    // Every run counts as long.
    ScopedEnv longRun_{"ZORVELTA_LONG_RUN_SECONDS", "0"};
    TestNotifications notifications_;
};

TEST_F(RunEnd, ALongRunEndingBehindAnotherWindowIsNotifiedAndItsFolderOpens) {
    ResizeWindow window(context());
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), kWaitMs);
    window.findChild<QLineEdit*>(QStringLiteral("编辑框3"))->setText(photos_);
    const QString target = dir_.filePath("out");
    ASSERT_TRUE(QDir().mkpath(target));
    window.findChild<QLineEdit*>(QStringLiteral("编辑框4"))->setText(target);

    // Watched to its end: the message box says it, no notification.
    window.RunBatchResize();
    ASSERT_EQ(desktop_.messages.size(), 1);
    EXPECT_TRUE(notifications_.notifications().isEmpty());

    // The person goes to another window while it runs.
    QWidget elsewhere;
    elsewhere.resize(200, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(elsewhere.isActiveWindow() && !window.isActiveWindow(), kWaitMs);
    window.RunBatchResize();
    ASSERT_TRUE(notifications_.waitForNotifications(1));
    const QList<QJsonObject> sent = notifications_.notifications();
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject notice = sent[0];
    EXPECT_EQ(notice["summary"].toString(), QStringLiteral("图片处理功能"));
    // Only JPEG, GIF and BMP in the designed batch: one picture.
    EXPECT_EQ(notice["body"].toString(),
              QStringLiteral("处理完成：1 张图片已保存到 %1").arg(target));
    EXPECT_EQ(notice["actions"].toArray(), QJsonArray({"open-folder", "打开文件夹"}));
    EXPECT_EQ(notice["desktopEntry"].toString(), QStringLiteral("net.zorvelta.Zorvelta"));

    EXPECT_TRUE(desktop_.openedFiles.isEmpty());
    notifications_.invokeAction(notice["id"].toInt(), QStringLiteral("open-folder"));
    QTRY_COMPARE_WITH_TIMEOUT(desktop_.openedFiles, QStringList{target}, kWaitMs);

    // The task bar: the program's entry, a bar that fills and is taken away at the end.
    const QList<QJsonObject> bar = notifications_.launcherSignals();
    ASSERT_GE(bar.size(), 4);
    for (const QJsonObject& signal : bar)
        EXPECT_EQ(signal["uri"].toString(),
                  QStringLiteral("application://net.zorvelta.Zorvelta.desktop"));
    bool full = false;
    for (const QJsonObject& signal : bar)
        full = full || (signal["visible"].toBool() && signal["progress"].toDouble() == 1.0 &&
                        signal["count"].toInt() == 0);
    EXPECT_TRUE(full);
    EXPECT_FALSE(bar.last()["visible"].toBool());
}

// The quick entry's command with plain resize options in place of a preset's.
class QuickResize : public RunEnd {
protected:
    void SetUp() override {
        RunEnd::SetUp();
        // The desktop's opener, which records what it was asked to open.
        const QString bin = dir_.filePath("bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        opened_ = dir_.filePath("opened.txt");
        saveBytes("#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + opened_.toUtf8() + "'\n",
                  bin + "/xdg-open");
        QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::ExeOwner);
        path_.emplace("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
    }
    static QStringList plainWords(const QString&, const QString& folder, const QStringList& paths) {
        return {"resize", QFileInfo(paths.first()).absolutePath(),
                folder,   "--width",
                "20",     "--height",
                "10",     "--strip",
                "0"};
    }
    QString opened_;
    std::optional<ScopedEnv> path_;
};

TEST_F(QuickResize, WritesANewFolderBesideThePicturesAndOffersIt) {
    ASSERT_TRUE(QDir(photos_).mkdir(QStringLiteral("朋友圈")));
    // Answers the notification as soon as it comes.
    QTimer person;
    person.setInterval(20);
    QObject::connect(&person, &QTimer::timeout, [&] {
        const QList<QJsonObject> sent = notifications_.notifications();
        if (sent.isEmpty())
            return;
        person.stop();
        notifications_.invokeAction(sent[0]["id"].toInt(), "open-folder");
    });
    person.start();
    Console console;
    QuickResizeCommand quick(console, plainWords, QStringLiteral(ZORVELTA_PROGRAM));
    EXPECT_EQ(quick.run({"朋友圈", "--", red_, blue_}), 0);

    const QString made = photos_ + QStringLiteral("/朋友圈 (2)");
    EXPECT_EQ(QDir(made).entryList(QDir::Files), QStringList{"1_1.jpg"});
    EXPECT_EQ(decode(made + "/1_1.jpg").size(), QSize(20, 10));
    EXPECT_EQ(QDir(photos_ + QStringLiteral("/朋友圈"))
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
    ASSERT_EQ(notifications_.notifications().size(), 1);
    const QJsonObject notice = notifications_.notifications()[0];
    EXPECT_EQ(notice["summary"].toString(), QStringLiteral("Zorvelta 快速缩放：朋友圈"));
    EXPECT_EQ(notice["body"].toString(), QStringLiteral("1 个文件已保存到 %1").arg(made));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(opened_), kWaitMs);
    QFile file(opened_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QUrl(QString::fromUtf8(file.readAll().trimmed())).toLocalFile(), made);
}

TEST_F(QuickResize, AFailedRunLeavesNoFolderAndSaysWhy) {
    Console console;
    const auto refused = [](const QString&, const QString& folder, const QStringList& paths) {
        return QStringList{"resize", QFileInfo(paths.first()).absolutePath(), folder, "--width",
                           "0"};
    };
    QuickResizeCommand quick(console, refused, QStringLiteral(ZORVELTA_PROGRAM));
    EXPECT_NE(quick.run({"网页大图", red_}), 0);
    EXPECT_FALSE(QFileInfo::exists(photos_ + QStringLiteral("/网页大图")));
    ASSERT_TRUE(notifications_.waitForNotifications(1));
    const QJsonObject notice = notifications_.notifications()[0];
    EXPECT_FALSE(notice["body"].toString().isEmpty());
    EXPECT_TRUE(notice["actions"].toArray().isEmpty());
}

} // namespace
