#include "ip_lookup/ip_lookup_window.h"

#include "app/desktop.h"
#include "app/layout.h"
#include "app/runtime.h"
#include "app/settings.h"
#include "app/side_controls.h"
#include "app/text.h"
#include "ip_data/ip_query.h"
#include "ip_data/query_ip_database.h"
#include "ip_data/query_ip_location.h"
#include "ip_data/set_source.h"
#include "ip_data/user_databases.h"
#include "ip_lookup/ip_batch_window.h"
#include "ip_lookup/paint_pacer.h"
#include "ip_lookup/result_blocks.h"
#include "ip_lookup/table_export.h"
#include "platform/hyperlink_box.h"
#include "platform/ip_address_box.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <optional>

namespace {

const QString kQueryCaption = QStringLiteral("查  询 &A");
const QString kStopCaption = QStringLiteral("停  止 &A");

} // namespace

IpLookupWindow::IpLookupWindow(AppContext context, QWidget* parent)
    : QDialog(parent), context_(context), userPaths_(userDatabases(context.remembered)) {
    useSource(windowIpSource(context.settings, context.ipDatabase, userPaths_));
    setUpWindow(this, QStringLiteral("IP地址在线查询系统"), 380, 359);
    buildControls();
    buildExtraControls();
    setUpKeyboard(this);
    // The window opens as a click on the selected 单选框1 would leave it: with both input sets
    // shown the range frame lies over the single address box and takes its clicks, while a
    // click on 查询 would look the single address up. Typing goes to the single address.
    ShowSingleMode();
}

IpLookupWindow::~IpLookupWindow() = default;

void IpLookupWindow::useSource(IpSource source) {
    answers_.reset(); // it refers to the database and corrections source_ holds
    source_ = std::move(source);
    if (source_.databases)
        answers_.emplace(*source_.databases, source_.corrections.get());
    else if (source_.database)
        answers_.emplace(*source_.database, source_.corrections.get());
}

void IpLookupWindow::buildControls() {
    resultBox_ = placeControl<QPlainTextEdit>(this, "编辑框1", {7, 5, 360, 120});
    resultBox_->setReadOnly(true);
    // Nobody can undo in a read-only box; a history of every block of a long run would only
    // hold memory, part of it even after the box is cleared.
    resultBox_->setUndoRedoEnabled(false);
    resultBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont songTi(QStringLiteral("宋体"));
    songTi.setPixelSize(14);
    songTi.setWeight(QFont::Normal);
    resultBox_->setFont(songTi);

    singleRadio_ = placeControl<QRadioButton>(this, "单选框1", {17, 136, 88, 16},
                                              QStringLiteral("普通式查询"));
    singleRadio_->setChecked(true);
    rangeRadio_ = placeControl<QRadioButton>(this, "单选框2", {113, 132, 88, 24},
                                             QStringLiteral("网段式查询"));
    connect(singleRadio_, &QRadioButton::clicked, this, &IpLookupWindow::ShowSingleMode);
    connect(rangeRadio_, &QRadioButton::clicked, this, &IpLookupWindow::ShowRangeMode);

    auto* singleFrame = placeControl<QGroupBox>(this, "分组框1", {9, 150, 356, 56});
    auto* singleLabel = placeControl<QLabel>(singleFrame, "标签1", {13, 19, 80, 24},
                                             QStringLiteral("输入查询IP："));
    singleBox_ = placeControl<IpAddressBox>(singleFrame, "IP编辑框1", {94, 19, 248, 24});

    auto* rangeFrame = placeControl<QGroupBox>(this, "分组框2", {9, 175, 356, 107});
    auto* startLabel =
        placeControl<QLabel>(this, "标签2", {27, 202, 64, 16}, QStringLiteral("起始地址："));
    startBox_ = placeControl<IpAddressBox>(this, "IP编辑框2", {98, 198, 248, 24});
    auto* endLabel =
        placeControl<QLabel>(this, "标签3", {27, 234, 63, 16}, QStringLiteral("终止地址："));
    endBox_ = placeControl<IpAddressBox>(this, "IP编辑框3", {98, 229, 248, 24});
    auto* note = placeControl<QLabel>(this, "标签4", {27, 260, 304, 16},
                                      QStringLiteral("注：如果部分网段不查询，请设为空。"));

    queryButton_ = placeControl<QPushButton>(this, "按钮1", {76, 295, 98, 24}, kQueryCaption);
    connect(queryButton_, &QPushButton::clicked, this, &IpLookupWindow::onQueryButton);

    auto* report =
        placeControl<HyperlinkBox>(this, "超级链接框2", {240, 304, 136, 24},
                                   QStringLiteral("如有漏洞,点击这里"), context_.desktop);
    report->setTarget(QUrl(context_.settings.chatContactUrl));

    // Says where the answers come from, and how far a range run has got. It sits beside
    // 单选框2 once a mode is chosen; before, in the free strip at the top of 分组框1.
    progressLabel_ = placeControl<QLabel>(this, "progressLabel", {113, 152, 252, 16});
    // Its blank top edge lies under 单选框2's, which keeps its clicks.
    progressLabel_->stackUnder(rangeRadio_);
    showSource();

    // Return in an address box runs the query; no button is the window's default.
    for (IpAddressBox* box : {singleBox_, startBox_, endBox_})
        connect(box, &IpAddressBox::returnPressed, this, &IpLookupWindow::RunIpQuery);

    singleSet_[0] = singleFrame;
    singleSet_[1] = singleLabel;
    singleSet_[2] = singleBox_;
    rangeSet_[0] = rangeFrame;
    rangeSet_[1] = startLabel;
    rangeSet_[2] = endLabel;
    rangeSet_[3] = note;
    rangeSet_[4] = startBox_;
    rangeSet_[5] = endBox_;
}

void IpLookupWindow::buildExtraControls() {
    // In the strip between the result box and the input frames, right of where 单选框2 was
    // drawn: free in both modes, so no designed control moves.
    exportButton_ =
        placeControl<QPushButton>(this, "导出", {223, 128, 60, 20}, QStringLiteral("导出…"));
    exportButton_->setToolTip(QStringLiteral("把结果框中的地址保存为 CSV 或 TSV 表格"));
    exportButton_->setEnabled(false);
    connect(exportButton_, &QPushButton::clicked, this, &IpLookupWindow::exportResults);
    batchButton_ = placeControl<QPushButton>(this, "批量查询", {287, 128, 80, 20},
                                             QStringLiteral("批量查询…"));
    batchButton_->setToolTip(QStringLiteral("查询一段文本或一个文件中的所有 IP 地址"));
    connect(batchButton_, &QPushButton::clicked, this, &IpLookupWindow::openBatchLookup);
    databasesButton_ =
        placeControl<QPushButton>(this, "数据库", {150, 128, 68, 20}, QStringLiteral("数据库…"));
    databasesButton_->setToolTip(QStringLiteral("查询用的数据库：添加、安装、移除、排序"));
    connect(databasesButton_, &QPushButton::clicked, this, [this] { editDatabases(); });
    for (QPushButton* button : {databasesButton_, exportButton_, batchButton_})
        button->setAutoDefault(false);
    keepBesideTabRound(this, {databasesButton_, exportButton_, batchButton_});
}

void IpLookupWindow::lookUpAddress(const QString& address) {
    if (running_)
        return;
    singleRadio_->setChecked(true);
    ShowSingleMode();
    singleBox_->setAddressText(address);
    RunIpQuery();
}

void IpLookupWindow::ShowSingleMode() {
    if (running_)
        return;
    setFixedSize(width(), 300);
    singleBox_->setFocus();
    rangeRadio_->move(17, 210);
    queryButton_->move(76, 238);
    for (QWidget* control : rangeSet_)
        control->hide();
    for (QWidget* control : singleSet_)
        control->show();
    progressLabel_->move(113, 212);
    showSource();
}

void IpLookupWindow::ShowRangeMode() {
    if (running_)
        return;
    setFixedSize(width(), 360);
    startBox_->setFocus();
    rangeRadio_->move(17, 155);
    queryButton_->move(76, 297);
    for (QWidget* control : rangeSet_)
        control->show();
    for (QWidget* control : singleSet_)
        control->hide();
    progressLabel_->move(113, 157);
    showSource();
}

void IpLookupWindow::onQueryButton() {
    if (running_)
        stopIpQuery();
    else
        RunIpQuery();
}

void IpLookupWindow::RunIpQuery() {
    if (running_)
        return;
    resultBox_->clear();
    exportButton_->setEnabled(false);
    answeredCount_ = correctedCount_ = 0;
    answeredBy_.clear();
    showSource();
    if (singleRadio_->isChecked()) {
        const QByteArray address = toGbk(singleBox_->addressText());
        if (address.isEmpty()) {
            Message(QStringLiteral("请输入查询IP！！"));
            singleBox_->setFocus();
            return;
        }
        if (address.contains(':') && !acceptIpv6(address))
            return;
        beginRun();
        const bool answered = queryInto(address);
        const bool stopped = stopRequested_;
        if (answered)
            noteAnsweringFile(address);
        endRun();
        if (!answered && !stopped)
            Message(QStringLiteral("读取信息失败！！"));
        else if (answered && !address.contains(':'))
            sayIfIncomplete(address);
        return;
    }
    if (rangeRadio_->isChecked())
        runRangeQuery();
}

void IpLookupWindow::runRangeQuery() {
    const QByteArray start = toGbk(startBox_->addressText());
    const QByteArray end = toGbk(endBox_->addressText());
    // The range counts octet by octet, which IPv6 has none of.
    for (IpAddressBox* box : {startBox_, endBox_})
        if (box->isIpv6()) {
            Message(QStringLiteral("网段式查询只查 IPv4 地址；IPv6 地址请用普通式查询，"
                                   "或在命令行写成网段（如 2400:3200::/120）。"));
            box->setFocus();
            return;
        }
    switch (checkIpRange(start, end)) {
    case RangeCheck::BothEmpty:
        Message(QStringLiteral("输入查询的IP网段不能为空！！"));
        startBox_->setFocus();
        return;
    case RangeCheck::EndBelowStart:
        Message(QStringLiteral("输入查询的IP网段不正确！！\n") + reversedRangeReason(start, end));
        endBox_->setFocus();
        return;
    case RangeCheck::Ok:
        break;
    }
    const IpRange range = rangeBounds(start, end);
    const quint64 total = countAddresses(range);
    quint64 done = 0;
    bool failed = false;
    beginRun();
    showProgress(0, total);
    forEachAddress(range, [&](const QByteArray& address) {
        ProcessEvents();
        if (stopRequested_)
            return false;
        if (!queryInto(address)) {
            failed = !stopRequested_;
            return false;
        }
        showProgress(++done, total);
        return true;
    });
    endRun();
    if (failed)
        Message(QStringLiteral("读取信息失败！！"));
}

bool IpLookupWindow::acceptIpv6(const QByteArray& address) {
    QString why;
    if (!parseIpAddress(address.toStdString()))
        why = QStringLiteral("“%1”不是完整的 IPv6 地址。").arg(QString::fromLatin1(address));
    else if (!answers_)
        why = QStringLiteral("网页只查 IPv4 地址；IPv6 地址需要离线数据库。\n") + source_.label;
    if (why.isEmpty())
        return true;
    Message(why);
    singleBox_->setFocus();
    return false;
}

void IpLookupWindow::sayIfIncomplete(const QByteArray& address) {
    // The address went out verbatim, blank octets and all; say why its answer may be empty.
    const QString reason = incompleteAddressReason(address);
    if (!reason.isEmpty())
        Message(reason);
}

void IpLookupWindow::stopIpQuery() {
    if (!running_)
        return;
    stopRequested_ = true;
    cancel_.cancel();
}

bool IpLookupWindow::queryInto(const QByteArray& addressText) {
    if (answers_) {
        QString damage;
        const IpCorrections::Entry* corrected = nullptr;
        if (queryIpDatabase(
                *answers_, addressText, [this](const QByteArray& block) { appendResult(block); },
                &damage, &corrected)) {
            ++answeredCount_;
            if (corrected) {
                ++correctedCount_;
                lastCorrectionLine_ = corrected->line;
                lastCorrection_ =
                    QString::fromStdString(corrected->network + " " + corrected->location);
            }
            return true;
        }
        // Said once, in the label, and the web page answers from now on. The run ends as if
        // stopped: "读取信息失败！！" is the web page's message.
        useSource(webSourceAfterDamage(context_.settings, damage));
        showSource();
        stopRequested_ = true;
        return false;
    }
    FetchOptions options;
    options.timeout = fetchTimeout_;
    options.cancel = &cancel_;
    options.inputControl = queryButton_;
    options.manager = network_.get();
    return QueryIpLocation(
               context_.settings.ipLocationHost.toUtf8(), addressText,
               [this](const QByteArray& block) { appendResult(block); }, options) != 0;
}

void IpLookupWindow::appendResult(const QByteArray& gbkText) {
    // One paragraph per result block: the line breaks inside it become line separators, which
    // show and copy as the same lines but keep the box at one paragraph per address, so a
    // long run costs the box a third of the bookkeeping and memory.
    QString text = fromGbk(gbkText);
    const bool endsLine = text.endsWith(QLatin1String("\r\n"));
    if (endsLine)
        text.chop(2);
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (endsLine)
        text += QLatin1Char('\n');

    // Insert at the end of the document only, so appending stays cheap however long the
    // run; the view follows the end unless the user has scrolled up to read.
    QScrollBar* bar = resultBox_->verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();
    QTextCursor end(resultBox_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    if (followEnd)
        bar->setValue(bar->maximum());
}

void IpLookupWindow::beginRun() {
    running_ = true;
    stopRequested_ = false;
    cancel_.reset();
    network_ = newFetchManager();
    singleRadio_->setEnabled(false);
    rangeRadio_->setEnabled(false);
    batchButton_->setEnabled(false);
    databasesButton_->setEnabled(false);
    queryButton_->setText(kStopCaption);
    pacer_ = std::make_unique<PaintPacer>(this);
}

void IpLookupWindow::endRun() {
    pacer_.reset();
    network_.reset();
    running_ = false;
    // The source line comes back; the last count stays in its tip.
    const QString count = progressLabel_->text();
    showSource();
    if (count.startsWith(QStringLiteral("已查询")))
        progressLabel_->setToolTip(progressLabel_->toolTip() + QStringLiteral("\n上次查询：") +
                                   count);
    singleRadio_->setEnabled(true);
    rangeRadio_->setEnabled(true);
    batchButton_->setEnabled(true);
    databasesButton_->setEnabled(true);
    exportButton_->setEnabled(!resultBox_->document()->isEmpty());
    queryButton_->setText(kQueryCaption);
    if (closePending_) {
        closePending_ = false;
        close();
    }
    if (donePending_ >= 0) {
        const int result = donePending_;
        donePending_ = -1;
        QDialog::done(result);
    }
}

void IpLookupWindow::showProgress(quint64 done, quint64 total) {
    progressLabel_->setText(QStringLiteral("已查询 %1 / %2 个地址").arg(done).arg(total));
    progressLabel_->show();
}

void IpLookupWindow::showSource() {
    // Answers of the last run that came from the user's corrections are said here, where the
    // source is; the whole story is in the tip.
    QString label = source_.label;
    QString tip = source_.label + QLatin1Char('\n') + source_.detail;
    if (correctedCount_ == 0 && answeredCount_ == 1 && !answeredBy_.isEmpty()) {
        label = QStringLiteral("数据来源：") + answeredBy_;
        tip = label + QLatin1Char('\n') + tip;
    }
    if (correctedCount_ == 1 && answeredCount_ == 1)
        label = QStringLiteral("数据来源：本地更正（第 %1 行）").arg(lastCorrectionLine_);
    else if (correctedCount_ > 0)
        label = QStringLiteral("数据来源：离线数据库，其中 %1 个来自更正").arg(correctedCount_);
    if (correctedCount_ > 0)
        tip = label +
              QStringLiteral("\n本地更正第 %1 行：%2\n")
                  .arg(lastCorrectionLine_)
                  .arg(lastCorrection_) +
              tip;
    // A long host name is cut, not the note in front of it.
    progressLabel_->setText(
        progressLabel_->fontMetrics().elidedText(label, Qt::ElideRight, progressLabel_->width()));
    progressLabel_->setToolTip(tip);
    progressLabel_->show();
}

void IpLookupWindow::openBatchLookup() {
    if (running_)
        return;
    if (!source_.offline()) {
        // Thousands of requests to somebody's web page, one a second, would take hours.
        Message(QStringLiteral("批量查询需要离线数据库，逐个地址去问网页太慢。\n") + source_.label +
                QLatin1Char('\n') + source_.detail);
        return;
    }
    auto* batch = new IpBatchWindow(context_.desktop, source_, bundledDatabasePath(), this,
                                    context_.remembered);
    batch->setAttribute(Qt::WA_DeleteOnClose);
    batch->offerDatabaseChoice();
    connect(batch, &IpBatchWindow::databasesWanted, this, [this, batch] { editDatabases(batch); });
    batch->open();
}

QByteArray IpLookupWindow::resultTable(RowFormat format) {
    TableText table(format, false);
    AnswerColumns web;
    web.source = QStringLiteral("网页 %1").arg(context_.settings.ipLocationHost).toStdString();
    for (const ResultEntry& entry : resultEntries(resultBox_->toPlainText())) {
        const std::string address = entry.address.toStdString();
        AnswerColumns columns = web;
        if (answers_) {
            columns = AnswerColumns{};
            columns.source = "离线数据库";
            const std::optional<IpAddress> parsed = parseIpAddress(address);
            if (parsed) {
                const DatabaseAnswers::Answer answer = answers_->lookup(*parsed);
                if (answer.columns)
                    columns = *answer.columns;
                columns.network = networkText(*parsed, answer.networkPrefixLength);
            }
        }
        // The location as the box showed it.
        columns.location = entry.location.toStdString();
        table.add(address, columns);
    }
    return table.bytes();
}

void IpLookupWindow::exportResults() {
    if (running_ || resultBox_->document()->isEmpty())
        return;
    const std::optional<TableTarget> target =
        askTableTarget(context_.desktop, this, QStringLiteral("IP查询结果"), context_.remembered);
    if (target)
        saveTable(context_.desktop, this, *target, resultTable(target->format));
}

void IpLookupWindow::Message(const QString& text) {
    context_.desktop.MessageBox(this, text, kPlainMessage);
}

void IpLookupWindow::done(int result) {
    // The window must outlive the loop of a run under way: finish the run first.
    if (running_) {
        donePending_ = result;
        stopIpQuery();
        return;
    }
    QDialog::done(result);
}

void IpLookupWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        closePending_ = true;
        stopIpQuery();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
