// What Qt draws for the program speaks Chinese: the test binary runs in the program's language
// (tests/support/test_main.cpp makes the same ProgramLanguage as main()).
#include "app/qt_desktop.h"

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ProgramLanguage, MessageBoxesAndFileDialogsSpeakChinese) {
    // The real desktop's message box, read while it is open: the designed text, the error
    // icon, and a 确定 button.
    QtDesktop desktop;
    QString button, text;
    bool icon = false;
    QTimer::singleShot(200, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        button = box->button(QMessageBox::Ok)->text();
        text = box->text();
        icon = box->icon() == QMessageBox::Critical;
        box->accept();
    });
    desktop.MessageBox(nullptr, QStringLiteral("你不输入QQ,查个毛？"), 16);
    EXPECT_EQ(button.toStdString(), "确定");
    EXPECT_EQ(text.toStdString(), "你不输入QQ,查个毛？");
    EXPECT_TRUE(icon);

    // Qt's own file dialog: its buttons, and the type its file list gives a folder.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QFileDialog dialog(nullptr, QString(), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QStringList captions;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        captions << b->text().remove(QLatin1Char('&'));
    EXPECT_TRUE(captions.join(QLatin1Char(' ')).contains(QStringLiteral("打开")))
        << captions.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(captions.join(QLatin1Char(' ')).contains(QStringLiteral("取消")))
        << captions.join(QLatin1Char(' ')).toStdString();
    dialog.close();

    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(dir.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount(root) == 1; }, 5000));
    EXPECT_EQ(model.data(model.index(0, 2, root)).toString().toStdString(), "文件夹");
}

// Texts looked up by id (qtTrId) reach the program's translators with no context at all.
TEST(ProgramLanguage, TextsLookedUpByIdAloneAreLeftAsTheyAre) {
    EXPECT_EQ(qtTrId("zorvelta-no-such-id"), QStringLiteral("zorvelta-no-such-id"));
    EXPECT_EQ(QCoreApplication::translate(nullptr, "Folder"), QStringLiteral("Folder"));
}

// The dates and sizes of the file dialogs' lists are Chinese from Qt's own data, whatever the
// machine's locale and whether or not a Chinese one was generated on it.
TEST(ProgramLanguage, FileListDatesAndSizesAreChinese) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("a.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(999));
    file.close();
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(dir.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount(root) == 1; }, 5000));
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    const QDateTime modified = QFileInfo(file).lastModified();
    EXPECT_EQ(model.data(model.index(0, 3, root)).toString(),
              chinese.toString(modified, QLocale::ShortFormat));
    EXPECT_EQ(model.data(model.index(0, 1, root)).toString(), chinese.formattedDataSize(999));
}

// The same test in a fresh process on an English desktop whose machine has no Chinese locale.
TEST(ProgramLanguage, FileListIsChineseOnAnEnglishDesktop) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "en_US.UTF-8");
    environment.insert("LANG", "en_US.UTF-8");
    environment.insert("LANGUAGE", "en_US");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ProgramLanguage.FileListDatesAndSizesAreChinese"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}
