// Every glyph of a text shows whole in the program's face: the underscore, which this face
// draws a pixel below its line, is not cut off in a message box, a label or an edit box.
#include "app/layout.h"
#include "app/qt_desktop.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The pixels where two pictures of a control differ clearly (the two must be the same size).
int clearlyDiffering(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            count += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40;
    return count;
}

// The shown control as the screen has it once its events ran.
QImage shown(QWidget& control) {
    control.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&control));
    QApplication::processEvents();
    return control.grab().toImage();
}

// A message box of the real desktop, caught while it is open.
QImage messageBox(const QString& text) {
    QImage picture;
    QTimer::singleShot(0, [&picture] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        QApplication::processEvents();
        picture = box->grab().toImage();
        box->close();
    });
    QtDesktop().MessageBox(nullptr, text, kPlainMessage);
    return picture;
}

} // namespace

// "a_b_c" against "a b c": the difference is the two underscores' ink, which a cut line box
// loses. Each underscore of this face is six pixels wide.
TEST(WholeGlyphs, UnderscoresShowInMessageBoxesLabelsAndEditBoxes) {
    const struct {
        const char* control;
        std::function<QImage(const QString&)> draw;
    } controls[] = {
        {"message box", messageBox},
        {"label of a dialog's layout",
         [](const QString& text) {
             QWidget dialog;
             auto* column = new QVBoxLayout(&dialog);
             column->setContentsMargins(0, 0, 0, 0);
             column->addWidget(new QLabel(text));
             column->addStretch();
             dialog.resize(dialog.sizeHint().width(), 40);
             return shown(dialog);
         }},
        {"label of a layout", // 透明标签1's height
         [](const QString& text) {
             QLabel label(text);
             label.resize(184, 24);
             return shown(label);
         }},
        {"edit box of a layout", // 编辑框1
         [](const QString& text) {
             QLineEdit edit(text);
             edit.resize(144, 24);
             return shown(edit);
         }},
        {"edit box at its own size",
         [](const QString& text) {
             QLineEdit edit(text);
             edit.resize(edit.sizeHint());
             return shown(edit);
         }},
    };
    for (const auto& row : controls) {
        const QImage underscores = row.draw(QStringLiteral("a_b_c"));
        const QImage spaces = row.draw(QStringLiteral("a b c"));
        EXPECT_GE(clearlyDiffering(underscores, spaces), 2 * 5) << row.control;
    }
}
