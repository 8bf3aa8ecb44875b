/*
 * Builds the start window: a black picture box carrying the buttons, the clock and a group with a
 * QQ number field and a browser box, then skins the window so that the black is keyed out. A typed
 * number is appended to the configured QQ Show host and loaded in the browser, and load failures
 * are replaced by short local pages. The other buttons open tool windows through openToolWindow,
 * or web pages whose addresses come from settings. A one-second timer refreshes the clock label.
 */
#include "main_window/main_window.h"
#include "main_window/apply_skin.h"
#include "main_window/qq_show_pages.h"
#include "main_window/skin_place.h"
#include "main_window/tool_opening.h"

#include "app/desktop.h"
#include "app/layout.h"
#include "app/settings.h"
#include "platform/browser_box.h"
#include "platform/hyperlink_box.h"
#include "platform/skin.h"
#include "platform/win32/window_functions.h"
#include "platform/win32/window_handle.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

MainWindow::MainWindow(AppContext context, QWidget* parent) : QWidget(parent), context_(context) {
    setUpWindow(this, QStringLiteral("ZorveltaV1.0.0"), 464, 379);
    setWindowIcon(QIcon(QStringLiteral(":/resources/zorvelta.ico")));
    buildControls();
    setUpKeyboard(this);
    // Skinning runs after the controls exist, because it reads the picture box's palette for the
    // colour key.
    SkinMainWindow();
    takeDropsOnMainWindow(this, context_);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    const QFont songTi(QStringLiteral("宋体"));

    // At x -8 and 472 wide, the box spans the window's 464-pixel width from edge to edge (-8 + 472
    // = 464).
    pictureBox_ = placeControl<QFrame>(this, "图片框1", {-8, 0, 472, 352});
    pictureBox_->setFrameShape(QFrame::NoFrame);
    pictureBox_->setAutoFillBackground(true);
    QPalette black = pictureBox_->palette();
    // This black is the colour key that SkinMainWindow cuts out; the white text stays visible on
    // top of it.
    black.setColor(QPalette::Window, QColor(0, 0, 0));
    black.setColor(QPalette::WindowText, QColor(255, 255, 255));
    pictureBox_->setPalette(black);

    // Created after the picture box as a sibling on the window itself, so it is drawn over the
    // box's top-right area.
    auto* voice =
        placeControl<QPushButton>(this, "按钮9", {384, 0, 88, 24}, QStringLiteral("进入语音"));
    connect(voice, &QPushButton::clicked, this, &MainWindow::OpenVoiceRoom);

    clock_ = new QTimer(this);
    clock_->setObjectName(QStringLiteral("时钟1"));
    // The label shows its placeholder caption until the first tick, one second after start.
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &MainWindow::UpdateClock);
    clock_->start();

    QWidget* box = pictureBox_;
    auto button = [box](const char* name, QRect geometry, const QString& caption) {
        return placeControl<QPushButton>(box, name, geometry, caption);
    };
    connect(button("按钮6", {136, 0, 88, 24}, QStringLiteral("查看最新版本")),
            &QPushButton::clicked, this, &MainWindow::OpenLatestVersion);
    connect(button("按钮7", {224, 0, 80, 24}, QStringLiteral("查看作者")), &QPushButton::clicked,
            this, &MainWindow::OpenAuthorContact);
    connect(button("按钮8", {304, 0, 88, 24}, QStringLiteral("查看论坛")), &QPushButton::clicked,
            this, &MainWindow::OpenForum);
    button("按钮1", {24, 32, 88, 24}, QStringLiteral("Zorvelta"));
    connect(button("按钮2", {128, 32, 80, 24}, QStringLiteral("IP地址查询")), &QPushButton::clicked,
            this, &MainWindow::OpenIpLookup);
    connect(button("按钮4", {224, 32, 80, 24}, QStringLiteral("真人秀加水印")),
            &QPushButton::clicked, this, &MainWindow::OpenWatermark);
    connect(button("按钮5", {320, 32, 112, 24}, QStringLiteral("真人秀大小处理")),
            &QPushButton::clicked, this, &MainWindow::OpenResize);

    auto* group =
        placeControl<QGroupBox>(box, "分组框1", {16, 64, 432, 256}, QStringLiteral("应用"));

    auto* credit =
        placeControl<QLabel>(box, "透明标签2", {8, 0, 120, 32}, QStringLiteral("Zorvelta 工具箱"));
    // Translucent, so the box's keyed black shows around the text instead of a label background.
    credit->setAttribute(Qt::WA_TranslucentBackground);

    clockLabel_ = placeControl<QLabel>(box, "透明标签1", {8, 320, 184, 24}, QStringLiteral("时间"));
    clockLabel_->setFont(songTi);
    clockLabel_->setAttribute(Qt::WA_TranslucentBackground);

    auto* report =
        placeControl<HyperlinkBox>(box, "超级链接框2", {336, 320, 136, 24},
                                   QStringLiteral("如有漏洞,点击这里"), context_.desktop);
    report->setTarget(QUrl(context_.settings.chatContactUrl));

    placeControl<QLabel>(group, "标签1", {16, 32, 127, 24},
                         QStringLiteral("请输入要偷取的QQ号码:"));

    qqEdit_ = placeControl<QLineEdit>(group, "编辑框1", {8, 64, 144, 24});
    // Only digits are admitted, but an empty text is still allowed; LookupQqShow turns that case
    // away with a message.
    qqEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), qqEdit_));
    connect(qqEdit_, &QLineEdit::returnPressed, this, &MainWindow::LookupQqShow);

    auto* lookup =
        placeControl<QPushButton>(group, "按钮3", {8, 104, 143, 32}, QStringLiteral("偷取QQ秀"));
    connect(lookup, &QPushButton::clicked, this, &MainWindow::LookupQqShow);
    pairWithInput(lookup, qqEdit_);

    auto* credit2 = placeControl<QLabel>(group, "透明标签3", {8, 160, 160, 40},
                                         QStringLiteral("Zorvelta 出品\n仅供学习交流"));
    credit2->setFont(songTi);
    credit2->setAttribute(Qt::WA_TranslucentBackground);

    browser_ = placeControl<BrowserBox>(group, "超文本浏览框1", {192, 8, 184, 280},
                                        context_.desktop, context_.scratch);
    // Our own short page in place of the engine's error page or the service's bare answer.
    connect(browser_, &BrowserBox::loadFailed, this, [this](int httpStatus, const QString& error) {
        // A 404 page uses the number of the last lookup, kept in lookedUpNumber_, because the
        // field may have changed since.
        browser_->showPage(httpStatus == 404 ? qqShowMissingPage(lookedUpNumber_)
                                             : qqShowUnreachablePage(httpStatus, error));
    });

    auto* hint = placeControl<QLabel>(group, "标签2", {376, 8, 40, 64},
                                      QStringLiteral("图片右击可保存,及其他功能！"));
    hint->setWordWrap(true);
}

void MainWindow::SkinMainWindow() {
    // Without a skin engine in the context, the window stays unskinned and unkeyed.
    if (!context_.skin)
        return;
    // Twice, reading the handle and the key afresh each time. The second pass writes and
    // attaches the same skin and sets the same attributes again, leaving the window as the
    // first pass made it.
    // Next to the program as designed; an installed program reads the skin of its installation
    // and never writes there, and a skin the user put in their data folder comes first.
    const SkinPlace place = placeSkin();
    // The folder is created only when the skin will be written into it.
    if (place.write)
        QDir().mkpath(place.folder);
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t window = GetWindowHandle(this);
        // The picture box's background colour is the key, so the black box vanishes and only
        // the controls on it remain.
        const int32_t colorKey = toColorRef(pictureBox_->palette().color(QPalette::Window));
        // Flags 1 is the Win32 colour-key flag, so the key cuts the black box away; the alpha of
        // 200 takes effect only when the alpha flag is set.
        ApplySkin(*context_.skin, window, colorKey, 200, 1, place.folder, place.write);
    }
}

void MainWindow::LookupQqShow() {
    const QString number = qqEdit_->text();
    // An empty field ends with an error box and leaves both the browser and lookedUpNumber_
    // unchanged.
    if (number.isEmpty()) {
        context_.desktop.MessageBox(this, QStringLiteral("你不输入QQ,查个毛？"), kErrorMessage);
        return;
    }
    lookedUpNumber_ = number;
    // A saved picture is offered under the number.
    browser_->setSaveName(number);
    // The number goes into the address exactly as typed.
    browser_->setUrl(
        QUrl(context_.settings.qqShowHost + QLatin1Char('/') + number + QStringLiteral("/10/0")));
}

void MainWindow::UpdateClock() {
    // Local time on a 24-hour clock, seconds included.
    clockLabel_->setText(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void MainWindow::OpenIpLookup() {
    openToolWindow(this, context_, WindowRequest::opening(WindowRequest::Tool::IpLookup));
}

void MainWindow::OpenWatermark() {
    openToolWindow(this, context_, WindowRequest::opening(WindowRequest::Tool::Composer));
}

void MainWindow::OpenResize() {
    openToolWindow(this, context_, WindowRequest::opening(WindowRequest::Tool::Resizer));
}

// These handlers read the address from settings at each click, while the report link's target was
// set once when the controls were built.
void MainWindow::OpenForum() {
    openWebPage(context_.desktop, this, QUrl(context_.settings.forumUrl));
}

void MainWindow::OpenLatestVersion() {
    openWebPage(context_.desktop, this, QUrl(context_.settings.latestVersionUrl));
}

void MainWindow::OpenAuthorContact() {
    openWebPage(context_.desktop, this, QUrl(context_.settings.chatContactUrl));
}

void MainWindow::OpenVoiceRoom() {
    openWebPage(context_.desktop, this, QUrl(context_.settings.voiceRoomUrl));
}
