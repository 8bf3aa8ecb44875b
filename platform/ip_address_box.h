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
// above 255 becomes 255 and a hint says what the field takes.
class IpAddressBox : public QFrame {
    Q_OBJECT
public:
    explicit IpAddressBox(QWidget* parent = nullptr);

    // Empty when all four fields are blank; otherwise the four fields in order joined by ".",
    // a blank field giving an empty octet ("10..3.").
    QString addressText() const;
    // Fills the fields from dotted text: each piece keeps its digits (at most three, capped
    // at 255); missing pieces leave their fields blank, pieces past the fourth are ignored.
    void setAddressText(const QString& text);
    void clear();

    QLineEdit* field(int index) const { return fields_.at(index); }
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
    void showRangeHint(int index);
    void hideRangeHint();

    std::array<QLineEdit*, 4> fields_{};
    QLabel* hint_ = nullptr;
    QTimer* hintTimer_ = nullptr;
};
