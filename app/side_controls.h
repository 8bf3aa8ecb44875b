#pragma once

#include <QList>

class QWidget;

// Controls placed beside a window's designed ones stay out of its Tab round, which keeps the
// designed order. Ctrl+Tab and Ctrl+Shift+Tab walk them instead, in the order given, so the
// keyboard reaches every control. Controls that are hidden or disabled are passed over.
void keepBesideTabRound(QWidget* window, const QList<QWidget*>& controls);
