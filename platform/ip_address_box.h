#pragma once

#include <QFrame>
#include <QString>
#include <array>

class QLineEdit;

// An IPv4 address entered in four fields of 0 to 255. Typing "." or a field's third digit
// moves on to the next field; pasting a dotted address fills all four.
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

Q_SIGNALS:
    // Return or Enter was pressed in one of the fields.
    void returnPressed();

private:
    friend class OctetField;
    void focusField(int index, bool atStart);

    std::array<QLineEdit*, 4> fields_{};
};
