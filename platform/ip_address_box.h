#pragma once

#include <QFrame>
#include <QString>
#include <array>

class QLabel;
class QLineEdit;
class QTimer;

// An IPv4 address entered in four fields of 0 to 255, keyed like the standard IP address
// control: entering a field (Tab or a click) selects its octet, so typing replaces it; "." or a
// space after an octet, or its third digit, moves on to the next field and selects it;
// Backspace in an empty field goes back; pasting a dotted address fills all four. A number
// above 255 becomes 255 and a hint says what the field takes. An IPv6 address pasted, or a ":"
// or a hex letter typed, turns the box into one field that keeps the address as written
// (the digits typed just before it included); emptied, it is the four fields again.
class IpAddressBox : public QFrame {
    Q_OBJECT
public:
    explicit IpAddressBox(QWidget* parent = nullptr);

    // Empty when all four fields are blank; otherwise the four fields in order joined by ".",
    // a blank field giving an empty octet ("10..3."). In IPv6 form, the text as written.
    QString addressText() const;
    // Fills the fields from dotted text: each piece keeps its digits (at most three, capped
    // at 255); missing pieces leave their fields blank, pieces past the fourth are ignored.
    // A text with a ":" goes into the IPv6 form as it is.
    void setAddressText(const QString& text);
    void clear();

    QLineEdit* field(int index) const { return fields_.at(index); }
    // The one field of the IPv6 form, shown instead of the four while it holds text.
    QLineEdit* ipv6Field() const { return v6Field_; }
    bool isIpv6() const;
    // What a field above 255 shows beside it.
    static QString rangeHint();

Q_SIGNALS:
    // Return or Enter was pressed in one of the fields.
    void returnPressed();
    // A number above 255 was typed into field index (0 to 3) and became 255.
    void octetOutOfRange(int index);

private:
    friend class OctetField;
    void focusField(int index, bool atStart);
    // Shows the IPv6 form holding text, the cursor at its end; empty text: the four fields.
    void showIpv6(const QString& text);
    // The digits typed one after another into the fields (auto-advance splits them), so that a
    // ":" after "2400" carries all four into the IPv6 form.
    QString typedRun_;
    void showRangeHint(int index);
    void hideRangeHint();

    std::array<QLineEdit*, 4> fields_{};
    QWidget* octets_ = nullptr;
    QLineEdit* v6Field_ = nullptr;
    bool ipv6_ = false;
    QLabel* hint_ = nullptr;
    QTimer* hintTimer_ = nullptr;
};
