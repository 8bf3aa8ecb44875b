#pragma once

#include "app/app_context.h"

#include <QWidget>

class BrowserBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;

// The start window: QQ Show lookup, clock, the three tool windows and the support links.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(AppContext context, QWidget* parent = nullptr);
    ~MainWindow() override;

public Q_SLOTS:
    void LookupQqShow();
    void UpdateClock();
    void OpenIpLookup();
    void OpenWatermark();
    void OpenResize();
    void OpenForum();
    void OpenLatestVersion();
    void OpenAuthorContact();
    void OpenVoiceRoom();
    // The "created" handler: runs once, when the window and its controls exist. Skins the
    // window with the program's skin and cuts its picture box's colour from it.
    void SkinMainWindow();

private:
    void buildControls();

    AppContext context_;
    QFrame* pictureBox_ = nullptr;  // 图片框1
    QLineEdit* qqEdit_ = nullptr;   // 编辑框1
    QLabel* clockLabel_ = nullptr;  // 透明标签1
    BrowserBox* browser_ = nullptr; // 超文本浏览框1
    QString lookedUpNumber_;        // the number of the address last given to the browser
    QTimer* clock_ = nullptr;       // 时钟1
};
