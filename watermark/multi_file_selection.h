#pragma once

class Desktop;
class QWidget;

// The 多文件选择 button: a save dialog allowing several files, over a picture filter, owned
// by ownerWindow. The selection is not used.
void SelectMultipleFiles(QWidget* ownerWindow, Desktop& desktop);
