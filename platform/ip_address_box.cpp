#include "platform/ip_address_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

// At most three digits, capped at 255; anything else is dropped.
QString cleanOctet(const QString& piece) {
    QString digits;
    for (const QChar c : piece) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < 3)
            digits += c;
    }
    if (digits.isEmpty())
        return digits;
    return QString::number(qMin(digits.toInt(), 255));
}

} // namespace

// One of the four fields; it knows its neighbours through the box.
class OctetField : public QLineEdit {
public:
    OctetField(IpAddressBox* box, int index) : QLineEdit(box), box_(box), index_(index) {
        setFrame(false);
        setAlignment(Qt::AlignCenter);
        setMaxLength(3);
        setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (!text.isEmpty() && text.toInt() > 255) {
                setText(QStringLiteral("255"));
                box_->showRangeHint(index_);
            }
        });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        box_->hideRangeHint();
        if (event->matches(QKeySequence::Paste)) {
            const QString pasted = QGuiApplication::clipboard()->text().trimmed();
            if (pasted.contains(QLatin1Char('.'))) {
                box_->setAddressText(pasted);
                box_->focusField(3, false);
                return;
            }
        }
        const bool plainKey = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plainKey && (event->text() == QLatin1String(".") || event->key() == Qt::Key_Space)) {
            // Only after an octet was typed: the dot that follows a third digit (which has
            // already moved on) or one typed into a blank or wholly selected field is dropped.
            if (!text().isEmpty() && !hasSelectedText() && cursorPosition() > 0 && index_ < 3)
                box_->focusField(index_ + 1, true);
            return;
        }
        if (plainKey && !hasSelectedText() && index_ > 0 && cursorPosition() == 0 &&
            (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Left)) {
            box_->focusField(index_ - 1, false);
            return;
        }
        if (plainKey && !hasSelectedText() && index_ < 3 && cursorPosition() == text().size() &&
            event->key() == Qt::Key_Right) {
            box_->focusField(index_ + 1, true);
            return;
        }
        QLineEdit::keyPressEvent(event);
        const bool typedDigit = event->text().size() == 1 && event->text().at(0).isDigit();
        if (typedDigit && text().size() == 3 && cursorPosition() == 3 && index_ < 3)
            box_->focusField(index_ + 1, true);
    }

    // Entering a field by a click selects its octet, as a Tab does, so that typing replaces
    // it. Qt gives the focus before the press places the cursor, so the selection is made
    // when the button comes up, unless the press dragged out a selection of its own.
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        selectOnRelease_ = event->reason() == Qt::MouseFocusReason;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLineEdit::mouseReleaseEvent(event);
        if (selectOnRelease_ && !hasSelectedText())
            selectAll();
        selectOnRelease_ = false;
    }

private:
    IpAddressBox* box_;
    int index_;
    bool selectOnRelease_ = false;
};

IpAddressBox::IpAddressBox(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        fields_[i] = new OctetField(this, i);
        layout->addWidget(fields_[i], 1);
        connect(fields_[i], &QLineEdit::returnPressed, this, &IpAddressBox::returnPressed);
        // Like one control, the box is one stop of the tab order; "." and the arrow keys
        // move between its fields.
        if (i > 0)
            fields_[i]->setFocusPolicy(Qt::ClickFocus);
    }
    setFocusProxy(fields_[0]);
}

QString IpAddressBox::addressText() const {
    QStringList octets;
    bool allBlank = true;
    for (const QLineEdit* field : fields_) {
        // Read as a number, so "007" is the octet 7.
        const QString octet = cleanOctet(field->text());
        allBlank = allBlank && octet.isEmpty();
        octets.append(octet);
    }
    return allBlank ? QString() : octets.join(QLatin1Char('.'));
}

void IpAddressBox::setAddressText(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        fields_[i]->setText(i < pieces.size() ? cleanOctet(pieces.at(i)) : QString());
}

void IpAddressBox::clear() {
    for (QLineEdit* field : fields_)
        field->clear();
}

QString IpAddressBox::rangeHint() {
    return QStringLiteral("请输入 0 到 255 之间的数值");
}

void IpAddressBox::showRangeHint(int index) {
    // A balloon of our own: a tooltip would go with the release of the very key that typed
    // the digit. It stays until the next key or a few seconds.
    if (!hint_) {
        hint_ = new QLabel(rangeHint(), this, Qt::ToolTip);
        hint_->setObjectName(QStringLiteral("rangeHint"));
        hint_->setForegroundRole(QPalette::ToolTipText);
        hint_->setBackgroundRole(QPalette::ToolTipBase);
        hint_->setAutoFillBackground(true);
        hint_->setMargin(4);
        hint_->setFrameStyle(QFrame::Box | QFrame::Plain);
        hintTimer_ = new QTimer(this);
        hintTimer_->setSingleShot(true);
        connect(hintTimer_, &QTimer::timeout, hint_, &QWidget::hide);
    }
    QLineEdit* field = fields_.at(index);
    hint_->adjustSize();
    hint_->move(field->mapToGlobal(QPoint(0, field->height() + 2)));
    hint_->show();
    hintTimer_->start(4000);
    emit octetOutOfRange(index);
}

void IpAddressBox::hideRangeHint() {
    if (hint_)
        hint_->hide();
}

void IpAddressBox::focusField(int index, bool atStart) {
    QLineEdit* field = fields_.at(index);
    field->setFocus(Qt::OtherFocusReason);
    if (atStart)
        field->selectAll();
    else
        field->setCursorPosition(field->text().size());
}
