#pragma once

#include "resize_window_fixture.h"
#include "resizer/resize_options_dialog.h"

#include <QPushButton>
#include <QTest>

// A click where a person clicks: the middle of the control, through the window system.
inline void clickOn(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A resize window whose 选项… is opened and confirmed as a person does it.
class OptionsDialogTest : public ResizeWindowTest {
protected:
    // Clicks 选项… on the shown window and gives the dialog it opened.
    ResizeOptionsDialog* openOptions(ResizeWindow& window) {
        // A dialog closed before is gone first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clickOn(find<QPushButton>(window, "选项按钮"));
        return shownOptions(window);
    }
    // The dialog 选项… opened, once it is shown.
    static ResizeOptionsDialog* shownOptions(ResizeWindow& window) {
        auto* dialog = window.findChild<ResizeOptionsDialog*>();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }
    void confirm(ResizeOptionsDialog* dialog) {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "确定")
                clickOn(b);
    }
};
