/*
 * A label styled as an underlined blue link. A left click released inside it, or Return, Enter or
 * Space, calls activate, which hands target_ to openWebPage.
 */
#include "platform/hyperlink_box.h"

#include "app/desktop.h"

#include <QKeyEvent>
#include <QMouseEvent>

HyperlinkBox::HyperlinkBox(const QString& caption, Desktop& desktop, QWidget* parent)
    : QLabel(caption, parent), desktop_(desktop) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    // Link blue; a skin may give links another colour where they stand on a dark ground.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0x1a, 0x5f, 0xd0));
    setPalette(p);
}

void HyperlinkBox::activate() {
    // With no valid target set, activating does nothing.
    if (target_.isValid())
        openWebPage(desktop_, window(), target_);
}

void HyperlinkBox::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the label and released elsewhere opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    QLabel::mouseReleaseEvent(event);
}

void HyperlinkBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        activate();
        // Returning here keeps these keys from reaching QLabel.
        return;
    }
    QLabel::keyPressEvent(event);
}
