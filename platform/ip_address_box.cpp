#include "platform/ip_address_box.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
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

bool isHexLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

// One of the four fields; it knows its neighbours through the box.
class OctetField : public QLineEdit {
public:
    OctetField(IpAddressBox* box, QWidget* parent, int index)
        : QLineEdit(parent), box_(box), index_(index) {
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
            if (pasted.contains(QLatin1Char(':'))) {
                box_->showIpv6(pasted);
                return;
            }
            if (pasted.contains(QLatin1Char('.'))) {
                box_->setAddressText(pasted);
                box_->focusField(3, false);
                return;
            }
        }
        const bool plainKey = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const QString typed = event->text();
        // A ":" turns the box to IPv6, taking along what was typed just before it: the digits
        // the fields show and the letters a to f, which the fields drop as they always did.
        if (plainKey && typed == QLatin1String(":")) {
            box_->showIpv6(box_->typedRun_ + typed);
            return;
        }
        if (plainKey && typed.size() == 1 && isHexLetter(typed.at(0))) {
            box_->typedRun_ += typed;
            return;
        }
        const bool typedDigit = typed.size() == 1 && typed.at(0).isDigit();
        // Shift on its own, as before a ":", types nothing and breaks no run.
        const bool modifierAlone = event->key() == Qt::Key_Shift ||
                                   event->key() == Qt::Key_Control || event->key() == Qt::Key_Alt ||
                                   event->key() == Qt::Key_Meta || event->key() == Qt::Key_AltGr;
        if (!modifierAlone)
            box_->typedRun_ = typedDigit ? box_->typedRun_ + typed : QString();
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
        if (typedDigit && text().size() == 3 && cursorPosition() == 3 && index_ < 3)
            box_->focusField(index_ + 1, true);
    }

    // Entering a field by a click selects its octet, as a Tab does, so that typing replaces
    // it. Qt gives the focus before the press places the cursor, so the selection is made
    // when the button comes up, unless the press dragged out a selection of its own.
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        // Moving on after a third digit keeps the run; a click or a Tab starts a new one.
        if (event->reason() != Qt::OtherFocusReason)
            box_->typedRun_.clear();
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
    // The four fields and the IPv6 field in one place, one of them shown.
    auto* forms = new QGridLayout(this);
    forms->setContentsMargins(2, 1, 2, 1);
    octets_ = new QWidget(this);
    auto* layout = new QHBoxLayout(octets_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    forms->addWidget(octets_, 0, 0);
    v6Field_ = new QLineEdit(this);
    v6Field_->setObjectName(QStringLiteral("ipv6Field"));
    v6Field_->setFrame(false);
    // The longest IPv6 text, "ffff:...:255.255.255.255", is 45 characters.
    v6Field_->setMaxLength(45);
    v6Field_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Fa-f:.]*")), v6Field_));
    forms->addWidget(v6Field_, 0, 0);
    v6Field_->hide();
    connect(v6Field_, &QLineEdit::returnPressed, this, &IpAddressBox::returnPressed);
    connect(v6Field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty() && isIpv6())
            showIpv6(QString());
    });
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), octets_));
        fields_[i] = new OctetField(this, octets_, i);
        layout->addWidget(fields_[i], 1);
        connect(fields_[i], &QLineEdit::returnPressed, this, &IpAddressBox::returnPressed);
        // Like one control, the box is one stop of the tab order; "." and the arrow keys
        // move between its fields.
        if (i > 0)
            fields_[i]->setFocusPolicy(Qt::ClickFocus);
    }
    setFocusProxy(fields_[0]);
}

bool IpAddressBox::isIpv6() const {
    return ipv6_;
}

void IpAddressBox::showIpv6(const QString& text) {
    typedRun_.clear();
    const bool hadFocus = hasFocus() || isAncestorOf(QApplication::focusWidget());
    if (text.isEmpty()) {
        ipv6_ = false;
        v6Field_->hide();
        octets_->show();
        v6Field_->clear();
        setFocusProxy(fields_[0]);
        for (QLineEdit* field : fields_)
            field->clear();
        if (hadFocus)
            focusField(0, true);
        return;
    }
    v6Field_->setText(text);
    ipv6_ = true;
    octets_->hide();
    v6Field_->show();
    setFocusProxy(v6Field_);
    if (hadFocus)
        v6Field_->setFocus(Qt::OtherFocusReason);
    v6Field_->setCursorPosition(int(v6Field_->text().size()));
}

QString IpAddressBox::addressText() const {
    if (isIpv6())
        return v6Field_->text().trimmed();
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
    if (text.contains(QLatin1Char(':'))) {
        showIpv6(text.trimmed());
        return;
    }
    if (isIpv6())
        showIpv6(QString());
    const QStringList pieces = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        fields_[i]->setText(i < pieces.size() ? cleanOctet(pieces.at(i)) : QString());
}

void IpAddressBox::clear() {
    if (isIpv6())
        showIpv6(QString());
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
