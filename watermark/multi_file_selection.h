#pragma once

class Desktop;
class QWidget;

// The 多文件选择 button: a save dialog allowing several files, over a picture filter, owned
// by ownerWindow. The selection is not used. Joining the selection lets pending events run, so
// a second click can arrive while one is still busy: running, kept by the window, is true
// meanwhile, and a start while it is true does nothing.
void SelectMultipleFiles(QWidget* ownerWindow, Desktop& desktop, bool& running);
