#pragma once

#include <QString>

class Desktop;
class QWidget;

// The window's common open/save dialog. Its type and filter are set before each use; showing
// it goes through the desktop, so a person (or a test script) answers it. It proposes no file
// name, so a save never offers to overwrite the picture that was loaded last. A save dialog
// does not ask about replacing a file: its caller asks about the name it will write.
class CommonFileDialog {
public:
    enum class Type { Open, Save };

    Type type = Type::Open;
    QString filter;      // "description|*.a;*.b|description|*.c"
    QString fileName;    // the chosen file after a confirmed dialog
    int filterIndex = 0; // the 0-based filter entry chosen

    // True when the user confirmed; fileName and filterIndex then hold the choice.
    bool Show(Desktop& desktop, QWidget* owner);
};
