/*
 * Takes the given controls out of the window's Tab round by turning Tab focus into click focus,
 * then installs window-wide Ctrl shortcuts that move the focus through them. Each shortcut keeps
 * its own copy of the list as guarded pointers, so a control deleted later reads as null and is
 * skipped rather than touched.
 */
#include "app/side_controls.h"

#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace {

void focusNext(const QList<QPointer<QWidget>>& controls, int step) {
    const int count = int(controls.size());
    // Where the focus is now: a control of the list, or one inside it (a spin box's editor).
    int at = -1;
    for (QWidget* w = QApplication::focusWidget(); w && at < 0; w = w->parentWidget())
        at = int(controls.indexOf(w));
    // With no listed control focused, the start sits just outside the list, so the first step
    // lands on the first control going forward or on the last going back; e.g. count 3, step -1:
    // next starts at 3, then (3 - 1 + 3) % 3 = 2.
    int next = at < 0 ? (step > 0 ? -1 : count) : at;
    for (int tried = 0; tried < count; ++tried) {
        next = (next + step + count) % count;
        QWidget* control = controls[next];
        if (control && control->isVisible() && control->isEnabled()) {
            control->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

} // namespace

void keepBesideTabRound(QWidget* window, const QList<QWidget*>& controls) {
    QList<QPointer<QWidget>> round;
    for (QWidget* control : controls) {
        if (control->focusPolicy() & Qt::TabFocus)
            control->setFocusPolicy(Qt::ClickFocus);
        round << control;
    }
    if (round.isEmpty())
        return;
    const auto install = [&](const QKeySequence& keys, int step) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window,
                         [round, step] { focusNext(round, step); });
    };
    install(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    // Shift+Tab arrives as Backtab, and Ctrl+Shift+Tab as Ctrl+Backtab on most platforms.
    install(QKeySequence(Qt::CTRL | Qt::Key_Backtab), -1);
    install(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
}
