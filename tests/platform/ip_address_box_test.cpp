#include "platform/ip_address_box.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A shown, active box, so that keys typed go where the focus goes.
struct ShownBox {
    QWidget window;
    IpAddressBox* box = new IpAddressBox(&window);

    ShownBox() {
        box->setGeometry(10, 10, 248, 24);
        window.resize(280, 50);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus();
    }

    // Each key goes to the widget that has the focus at that moment, as a person types.
    void type(const QString& keys) {
        for (const QChar key : keys)
            QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
    }
};

} // namespace

TEST(IpAddressBox, AddressTextKeepsBlankFieldsAsEmptyOctets) {
    const struct {
        const char* fields[4];
        const char* text;
    } cases[] = {
        {{"", "", "", ""}, ""},          {{"192", "168", "0", "1"}, "192.168.0.1"},
        {{"10", "", "3", ""}, "10..3."}, {{"", "", "", "0"}, "...0"},
        {{"007", "0", "", ""}, "7.0.."},
    };
    IpAddressBox box;
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i)
            box.field(i)->setText(c.fields[i]);
        EXPECT_EQ(box.addressText(), QString(c.text)) << c.text;
    }
    box.clear();
    EXPECT_EQ(box.addressText(), QString());
}

TEST(IpAddressBox, TypingMovesOnAtADotOrAThirdDigitAndKeepsOctetsInRange) {
    const struct {
        const char* keys;
        const char* text;
    } cases[] = {
        {"192.168.1.1", "192.168.1.1"},
        {"10.0.0.7", "10.0.0.7"},
        {"1..3", "1.3.."}, // a dot in a blank field stays there
        {"999", "255..."},
        {"1234", "123.4.."},
        {"a1-b", "1..."},
        {"1.2.3.4.5", "1.2.3.45"}, // there is no field after the fourth
    };
    for (const auto& c : cases) {
        ShownBox shown;
        shown.type(c.keys);
        EXPECT_EQ(shown.box->addressText(), QString(c.text)) << c.keys;
    }
}

TEST(IpAddressBox, BackspaceAtAFieldStartGoesBackAndPasteFillsAllFields) {
    ShownBox shown;
    shown.type("1.34");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace); // from field 2 into field 1
    EXPECT_EQ(QApplication::focusWidget(), shown.box->field(0));
    shown.type("9");
    EXPECT_EQ(shown.box->addressText(), QStringLiteral("19..."));

    QApplication::clipboard()->setText(QStringLiteral(" 172.16.300.4\n"));
    QTest::keySequence(shown.box->field(1), QKeySequence::Paste);
    EXPECT_EQ(shown.box->addressText(), QStringLiteral("172.16.255.4"));
    QApplication::clipboard()->setText(QStringLiteral("8"));
    shown.box->clear();
    QTest::keySequence(shown.box->field(2), QKeySequence::Paste);
    EXPECT_EQ(shown.box->addressText(), QStringLiteral("..8."));
}

// Keyed like the standard IP address control: entering a field by a click or Tab selects its
// octet, so what is typed replaces it; "." or a space after an octet moves on, and the dot that
// follows a third digit is not a second move.
TEST(IpAddressBox, TypingOverAnAddressReplacesItFieldByField) {
    const struct {
        const char* before;
        int clickField; // -1: Tab into the box from the button before it
        const char* keys;
        const char* after;
    } cases[] = {
        {"1.2.3.4", 0, "192.168.1.1", "192.168.1.1"},
        {"1.2.3.4", 0, "255.255.255.255", "255.255.255.255"},
        {"1.2.3.4", 0, "10.0.0.7", "10.0.0.7"},
        {"1.2.3.4", 2, "7", "1.2.7.4"},
        {"1.2.3.4", 1, "20 30", "1.20.30.4"},
        {"1.2.3.4", -1, "10 0 0 7", "10.0.0.7"},
        {"", 0, "172.16.0.1", "172.16.0.1"},
        {"", -1, "8 8 8 8", "8.8.8.8"},
        {"", 0, ".5", "5..."}, // a dot in a blank field stays there
    };
    for (const auto& c : cases) {
        ShownBox shown;
        auto* before = new QPushButton(QStringLiteral("x"), &shown.window);
        before->setGeometry(0, 0, 8, 8);
        before->show();
        QWidget::setTabOrder(before, shown.box);
        shown.box->setAddressText(c.before);
        // As after a lookup: the focus is elsewhere when the person comes back to the box.
        before->setFocus();
        if (c.clickField < 0) {
            QTest::keyClick(before, Qt::Key_Tab);
        } else {
            QLineEdit* field = shown.box->field(c.clickField);
            // A click through the window, where a person clicks: on the field's digits.
            QTest::mouseClick(shown.window.windowHandle(), Qt::LeftButton, {},
                              field->mapTo(&shown.window, field->rect().center()));
        }
        shown.type(c.keys);
        EXPECT_EQ(shown.box->addressText(), QString(c.after))
            << c.before << " + " << c.keys << " (field " << c.clickField << ")";
    }
}

TEST(IpAddressBox, ANumberAbove255BecomesTheTopAndTheHintSaysSo) {
    ShownBox shown;
    QSignalSpy outOfRange(shown.box, &IpAddressBox::octetOutOfRange);
    shown.type("10.999");
    EXPECT_EQ(shown.box->addressText(), QStringLiteral("10.255.."));
    ASSERT_EQ(outOfRange.size(), 1);
    EXPECT_EQ(outOfRange.at(0).at(0).toInt(), 1);
    // The balloon under the field, as the person sees it when the key comes up.
    const auto* hint = shown.box->findChild<QLabel*>(QStringLiteral("rangeHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("请输入 0 到 255 之间的数值"));
    shown.type("1");
    EXPECT_FALSE(hint->isVisible());
}
