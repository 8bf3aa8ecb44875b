#include "app/layout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

constexpr char kPairedInput[] = "zorveltaPairedInput";
constexpr char kKeyboardName[] = "zorveltaKeyboard";
// Controls whose tops differ by no more than this stand in one row.
constexpr int kRowTolerance = 8;

enum class Tier { Input, Button, Link };

Tier tierOf(const QWidget* control) {
    if (qobject_cast<const QPushButton*>(control))
        return Tier::Button;
    // A label that takes the focus is a link.
    if (qobject_cast<const QLabel*>(control))
        return Tier::Link;
    return Tier::Input;
}

QWidget* pairedInput(const QWidget* button) {
    return qvariant_cast<QPointer<QWidget>>(button->property(kPairedInput)).data();
}

// Keeps a window's tab order in reading order and lets a button act on Return only when it
// has the focus.
class Keyboard : public QObject {
public:
    explicit Keyboard(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QString::fromLatin1(kKeyboardName));
        for (QWidget* control : window->findChildren<QWidget*>()) {
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                button->setAutoDefault(false);
                button->setDefault(false);
            }
            if (isStop(control)) {
                stops_.append(control);
                control->installEventFilter(this);
            }
        }
        // The focus starts on the first stop unless the window says otherwise.
        const QList<QWidget*> order = reorder();
        if (!window->focusWidget() && !order.isEmpty())
            order.first()->setFocus();
    }

private:
    // A control that Tab stops at: one that takes the focus from Tab itself or through its
    // focus proxy (a box of several fields), but not the proxy field of such a box.
    static bool isStop(const QWidget* control) {
        const QWidget* proxy = control;
        while (proxy->focusProxy())
            proxy = proxy->focusProxy();
        if (!(proxy->focusPolicy() & Qt::TabFocus))
            return false;
        for (const QWidget* w = control->parentWidget(); w && !w->isWindow();
             w = w->parentWidget()) {
            if (w->focusProxy() && w->isAncestorOf(control))
                return false;
        }
        return true;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            auto* button = qobject_cast<QPushButton*>(watched);
            const bool plain =
                key->modifiers() == Qt::NoModifier ||
                (key->modifiers() == Qt::KeypadModifier && key->key() == Qt::Key_Enter);
            if (button && plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                if (button->isEnabled())
                    button->click();
                return true;
            }
            break;
        }
        case QEvent::Move:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (!reorderQueued_) {
                reorderQueued_ = true;
                QMetaObject::invokeMethod(
                    this, [this] { reorder(); }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

    QList<QWidget*> reorder() {
        reorderQueued_ = false;
        stops_.removeAll(nullptr);
        struct Stop {
            QWidget* control;
            QRect place; // in window coordinates
            Tier tier;
        };
        QList<Stop> stops;
        for (QWidget* control : std::as_const(stops_))
            stops.append({control, QRect(control->mapTo(window_, QPoint(0, 0)), control->size()),
                          tierOf(control)});
        std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
            return a.place.top() < b.place.top();
        });
        // Rows: each starts at the topmost control not yet placed; within a row, left first.
        for (auto row = stops.begin(); row != stops.end();) {
            auto end = std::find_if(row, stops.end(), [row](const Stop& s) {
                return s.place.top() - row->place.top() > kRowTolerance;
            });
            std::stable_sort(row, end, [](const Stop& a, const Stop& b) {
                return a.place.left() < b.place.left();
            });
            row = end;
        }
        // A paired button is placed right after the stop of its input (or of a field of it).
        auto pairedWith = [](const Stop& button, const QWidget* control) {
            const QWidget* input =
                button.tier == Tier::Button ? pairedInput(button.control) : nullptr;
            return input && (input == control || input->isAncestorOf(control));
        };
        QList<QWidget*> order;
        for (Tier tier : {Tier::Input, Tier::Button, Tier::Link}) {
            for (const Stop& stop : std::as_const(stops)) {
                if (stop.tier != tier || (tier == Tier::Button && pairedInput(stop.control)))
                    continue;
                order.append(stop.control);
                for (const Stop& other : std::as_const(stops)) {
                    if (pairedWith(other, stop.control))
                        order.append(other.control);
                }
            }
        }
        for (qsizetype i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);
        return order;
    }

    QWidget* window_;
    QList<QPointer<QWidget>> stops_;
    bool reorderQueued_ = false;
};

} // namespace

void setUpWindow(QWidget* window, const QString& title, int width, int height) {
    window->setWindowTitle(title);
    window->setGeometry(50, 50, width, height);
    window->setFixedSize(width, height);
}

void centreOnOpener(QWidget* window, const QWidget* opener) {
    // The window has no frame before it is shown: it gets the opener's, which the same window
    // manager draws.
    const QRect openerFrame = opener->frameGeometry();
    const QRect openerClient = opener->geometry();
    const QMargins frame(
        openerClient.left() - openerFrame.left(), openerClient.top() - openerFrame.top(),
        openerFrame.right() - openerClient.right(), openerFrame.bottom() - openerClient.bottom());
    QRect placed(QPoint(0, 0), window->size().grownBy(frame));
    placed.moveCenter(openerFrame.center());
    if (const QScreen* screen = opener->screen()) {
        const QRect room = screen->availableGeometry();
        placed.moveLeft(
            std::max(room.left(), std::min(placed.left(), room.right() - placed.width() + 1)));
        placed.moveTop(
            std::max(room.top(), std::min(placed.top(), room.bottom() - placed.height() + 1)));
    }
    // Placed by its client area, which the window manager keeps where it is asked to be and
    // frames; the frame itself does not exist yet.
    window->setGeometry(placed.marginsRemoved(frame));
}

namespace {

// The face draws its underscore one pixel below its 12-pixel line, where a label that a layout
// sizes to its text (every message box's) cut it off: "out_kleiber.jpg" read
// "out kleiber.jpg". Such a label gets that pixel below its text before it is first shown;
// labels the windows place themselves keep the room their layout table gives them. A message
// box's text is drawn as plain text, like the labels: selectable text is laid out in a
// document that clips each line to its line box, margins or not.
class RoomBelowText : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && inLayout(label)) {
                if (label->objectName().startsWith(QLatin1String("qt_msgbox_")))
                    label->setTextInteractionFlags(Qt::NoTextInteraction);
                QMargins margins = label->contentsMargins();
                if (margins.bottom() < kRoomBelowText) {
                    margins.setBottom(kRoomBelowText);
                    label->setContentsMargins(margins);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool inLayout(const QWidget* control) {
        const QWidget* parent = control->parentWidget();
        return parent && parent->layout() && parent->layout()->indexOf(control) >= 0;
    }

    static constexpr int kRoomBelowText = 1;
};

} // namespace

void useProgramFont() {
    QFont::insertSubstitution(QStringLiteral("宋体"), kProgramFace);
    QApplication::setFont(programFont());
    static const char kRoomName[] = "zorveltaRoomBelowText";
    if (!qApp->findChild<RoomBelowText*>(QString::fromLatin1(kRoomName))) {
        auto* room = new RoomBelowText(qApp);
        room->setObjectName(QString::fromLatin1(kRoomName));
        qApp->installEventFilter(room);
    }
}

void setUpKeyboard(QWidget* window) {
    if (!window->findChild<Keyboard*>(QString::fromLatin1(kKeyboardName),
                                      Qt::FindDirectChildrenOnly))
        new Keyboard(window);
}

void pairWithInput(QWidget* button, QWidget* input) {
    button->setProperty(kPairedInput, QVariant::fromValue(QPointer<QWidget>(input)));
}
