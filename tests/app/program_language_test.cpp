// What Qt draws for the program speaks Chinese: the test binary runs in the program's language
// (tests/support/test_main.cpp makes the same ProgramLanguage as main()).
#include "app/qt_desktop.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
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
