#pragma once

#include "app/program_font.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

// Windows are built in code from their layout tables: each control gets its design name as
// objectName (so tests find it with findChild) and its geometry relative to its parent.
template <class Control, class... Args>
Control* placeControl(QWidget* parent, const char* name, QRect geometry, Args&&... args) {
    auto* control = new Control(std::forward<Args>(args)..., parent);
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(geometry);
    return control;
}

// Gives a top-level window its design title, position (50, 50) and size. The size is fixed:
// the controls stand where the layout table puts them, so a larger window would only show
// empty space (a window that changes its designed size calls setFixedSize itself).
void setUpWindow(QWidget* window, const QString& title, int width, int height);

// Places a window not yet shown so that it opens centred on opener (frames included, as the
// window manager draws them), kept on opener's screen.
void centreOnOpener(QWidget* window, const QWidget* opener);

// Makes programFont the program's font, and the name "宋体", which controls ask for, the
// same face; every label keeps room for the glyphs the face draws below its line. Called
// once, before the first window.
void useProgramFont();

// The keyboard of a window built from its layout table; called once its controls exist.
// - Tab walks the controls in reading order (top to bottom, rows left to right): first the
//   controls a person fills in or sets, each followed by its own button (see
//   pairWithInput), then the other buttons, then the links. The order follows the controls
//   when they move, are shown or hidden.
// - No button is a default button: Return presses a button only when it has the focus.
void setUpKeyboard(QWidget* window);

// Makes button the one that acts on input alone (a folder box's 选择): it follows input in
// the tab order. Call before setUpKeyboard.
void pairWithInput(QWidget* button, QWidget* input);
