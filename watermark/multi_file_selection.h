#pragma once

#include <QStringList>

class Desktop;
class QWidget;

// The 多文件选择 button: an open dialog over ownerWindow allowing several pictures, its
// designed picture entries first. The full paths chosen, in the dialog's order; empty when the
// person cancelled.
QStringList SelectMultipleFiles(QWidget* ownerWindow, Desktop& desktop);
