/*
 * Looks up every address in a pasted text or a text file and fills an IpBatchTable with the
 * answers, without holding the window. Any entry point (the 查询 and 打开… buttons, lookUpFile, or a
 * dropped file) calls start, and a zero-interval timer then calls runSlice once per turn of the
 * event loop. Each slice reads about 64 KiB, finds the addresses in it, looks each up in answers_,
 * adds them to the table and publishes them in one update. endRun closes every run, whether it
 * finished, was stopped, hit a read error or hit a damaged database. running_ keeps a second run
 * from starting meanwhile, file_ or nextLine_ says what is being read, and pending_ carries the
 * unsearched tail from one slice to the next.
 */
#include "ip_lookup/ip_batch_window.h"

#include "app/desktop.h"
#include "ip_data/address_finder.h"
#include "ip_lookup/batch_summary_view.h"
#include "ip_lookup/ip_batch_table.h"
#include "ip_lookup/paint_pacer.h"
#include "ip_lookup/table_export.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

namespace {

// Bytes of text searched between two turns of the event loop: a few thousand addresses at
// most, some milliseconds of work.
constexpr qint64 kSliceBytes = 64 * 1024;
// The progress bar runs from 0 to this: 300 KB read of 1,200 KB shows as 250.
constexpr int kProgressSteps = 1000;
// The settings key under which the folder of the last opened file is kept, read and written by
// rememberedFolder and keepFolder.
constexpr const char* kOpenFolderKey = "ipLookup/openFolder";

// The status beside the buttons: a line too long for its place loses its middle, so the count
// at its end always shows. Its text stays whole for copying and for the tooltip's reader.
class StatusLine : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Only the painted copy is elided to the contents width; text() keeps the whole line.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
        style()->drawItemText(&painter, area,
                              QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                              isEnabled(), shown, foregroundRole());
    }
};

// Ctrl+C copies whole rows; the view's own copies only the current cell.
class RowCopyingView : public QTableView {
public:
    // Set by the window; while it is empty, Ctrl+C falls through to QTableView's own handling.
    std::function<void()> copyRows;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Comparing with QKeySequence::Copy matches whatever key the platform binds to copying,
        // not only Ctrl+C.
        if (event == QKeySequence::Copy && copyRows) {
            copyRows();
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

// autoDefault off: a focused button does not become the dialog's default, so Return does not press
// it.
QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* made = new QPushButton(caption, parent);
    made->setObjectName(QString::fromUtf8(name));
    made->setAutoDefault(false);
    // A skin's style sheet may pad a button to no more than its caption.
    made->setMinimumSize(72, 24);
    return made;
}

} // namespace

namespace {

// Wraps the one database and its corrections in an IpSource; the source's other fields keep their
// defaults.
IpSource bundledSource(const IpdbReader& database,
                       std::shared_ptr<const IpCorrections> corrections) {
    IpSource source;
    source.database = &database;
    source.corrections = std::move(corrections);
    return source;
}

} // namespace

// The bundled-database form: no database path, so 按地区查找 walks the source's databases.
IpBatchWindow::IpBatchWindow(Desktop& desktop, const IpdbReader& database, QWidget* parent,
                             std::shared_ptr<const IpCorrections> corrections,
                             QSettings* remembered)
    : IpBatchWindow(desktop, bundledSource(database, std::move(corrections)), QString(), parent,
                    remembered) {}

IpBatchWindow::IpBatchWindow(Desktop& desktop, IpSource source, const QString& databasePath,
                             QWidget* parent, QSettings* remembered)
    : QDialog(parent), desktop_(desktop), remembered_(remembered), databasePath_(databasePath) {
    // The source is taken before any widget exists.
    useSource(std::move(source));
    setWindowTitle(QStringLiteral("批量查询 IP 地址"));
    resize(720, 540);

    auto* hint =
        new QLabel(QStringLiteral("粘贴含有 IP 地址的文本（地址列表、日志、表格中的一列），"
                                  "或打开一个文本文件。IPv4 和 IPv6 地址都会找出来。"),
                   this);
    hint->setWordWrap(true);
    input_ = new QPlainTextEdit(this);
    input_->setObjectName(QStringLiteral("粘贴框"));
    input_->setPlaceholderText(QStringLiteral("在这里粘贴（Ctrl+V）文本"));
    // Long logs paste and lay out far faster unwrapped.
    input_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Without an undo history, a large paste is not kept a second time, and the box can be made
    // read-only during runs.
    input_->setUndoRedoEnabled(false);

    openButton_ = button(this, "打开", QStringLiteral("打开…"));
    lookUpButton_ = button(this, "查询", QStringLiteral("查询"));
    stopButton_ = button(this, "停止", QStringLiteral("停止"));
    exportButton_ = button(this, "导出", QStringLiteral("导出…"));
    stopButton_->setEnabled(false);
    exportButton_->setEnabled(false);
    exportButton_->setToolTip(QStringLiteral("按表格当前的顺序保存为 CSV 或 TSV 文件"));
    connect(openButton_, &QPushButton::clicked, this, &IpBatchWindow::openTextFile);
    connect(lookUpButton_, &QPushButton::clicked, this, &IpBatchWindow::lookUpPastedText);
    connect(stopButton_, &QPushButton::clicked, this, &IpBatchWindow::stop);
    connect(exportButton_, &QPushButton::clicked, this, &IpBatchWindow::exportTable);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("进度条"));
    progress_->setRange(0, kProgressSteps);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(160);
    // An empty bar reads as a box to type in: it shows from the first run on, its place kept
    // so that the status beside it does not move.
    QSizePolicy keepPlace = progress_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    progress_->setSizePolicy(keepPlace);
    progress_->hide();
    status_ = new StatusLine(this);
    status_->setObjectName(QStringLiteral("状态"));
    // Its text changes with every slice; were the row to follow its width, the window would
    // lay out again (the paste box with it, every line of a long paste) each time.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The table is owned by the window; the view holds no ownership of its model.
    table_ = new IpBatchTable(this);
    // Made without a parent and parented below, once copyRows is set; the lambda's this is the
    // window, which outlives the view it owns.
    auto* view = new RowCopyingView;
    view->copyRows = [this] { copySelectedRows(); };
    view_ = view;
    view_->setParent(this);
    view_->setObjectName(QStringLiteral("结果表"));
    view_->setModel(table_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, &IpBatchWindow::showRowMenu);
    // Fixed row heights: a view of a hundred thousand rows then never measures them.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Six pixels above the font's height per row.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // In Column order: address, network, place (0, since it stretches below), carrier, source and
    // count. The array needs one entry per column up to ColumnCount.
    const int widths[] = {150, 130, 0, 130, 80, 50};
    for (int column = 0; column < IpBatchTable::ColumnCount; ++column)
        header->resizeSection(column, widths[column]);
    // The place takes what the window's width leaves.
    header->setSectionResizeMode(IpBatchTable::PlaceColumn, QHeaderView::Stretch);
    // The rows come in the order found until a header is clicked; only then an arrow shows.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // The indicator is already at -1, so enabling sorting does not order the rows by any column.
    view_->setSortingEnabled(true);
    header->setSortIndicatorShown(false);
    // The first header click turns the arrow on, and it stays on from then.
    connect(header, &QHeaderView::sortIndicatorChanged, header,
            [header] { header->setSortIndicatorShown(true); });

    databasesButton_ = button(this, "数据库", QStringLiteral("数据库…"));
    databasesButton_->setToolTip(QStringLiteral("查询用的数据库：添加、安装、移除、排序"));
    // Shown only after offerDatabaseChoice.
    databasesButton_->hide();
    connect(databasesButton_, &QPushButton::clicked, this, &IpBatchWindow::databasesWanted);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(openButton_);
    buttons->addWidget(lookUpButton_);
    buttons->addWidget(stopButton_);
    buttons->addSpacing(12);
    buttons->addWidget(progress_);
    buttons->addWidget(status_, 1);
    buttons->addWidget(exportButton_);
    buttons->addWidget(databasesButton_);

    // The summary is given a function that feeds it each row's answer and count straight from the
    // table, so it keeps no rows of its own.
    summary_ = new BatchSummaryView(
        desktop_, remembered_,
        [this](AddressSummary& summary) {
            table_->forEachAnswer([&](const AnswerColumns& columns, int count) {
                summary.add(columns, uint64_t(count));
            });
        },
        this);
    summary_->setObjectName(QStringLiteral("统计"));
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("结果页"));
    pages_->addTab(view_, QStringLiteral("结果"));
    pages_->addTab(summary_, QStringLiteral("统计"));
    // The summary is refreshed only when its tab becomes current; endRun refreshes it if it is
    // already showing.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        if (pages_->widget(page) == summary_)
            summary_->refresh();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(input_, 1);
    layout->addLayout(buttons);
    buildFindRow(layout);
    // The results take three parts of the spare height to the paste box's one.
    layout->addWidget(pages_, 3);

    // Files dragged in from a file manager: the paste box would otherwise take them as text.
    setAcceptDrops(true);
    // Drags land on the viewports of the paste box and the table, which would handle them
    // themselves; the window also filters its own events.
    input_->viewport()->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    installEventFilter(this);

    // Interval 0: a slice runs whenever the event loop has no other events waiting, so painting
    // and clicks come between slices.
    slicer_.setInterval(0);
    connect(&slicer_, &QTimer::timeout, this, &IpBatchWindow::runSlice);
    input_->setFocus();
}

IpBatchWindow::~IpBatchWindow() = default;

void IpBatchWindow::lookUpPastedText() {
    if (running_)
        return;
    if (input_->document()->isEmpty()) {
        status_->setText(QStringLiteral("请先在上面粘贴文本，或打开一个文件。"));
        input_->setFocus();
        return;
    }
    // With no file, readSlice reads the paste box from its first block.
    file_.reset();
    nextLine_ = input_->document()->firstBlock();
    linesRead_ = 0;
    start(QStringLiteral("粘贴的文本"));
}

// Only the first chosen file is looked up, and its folder is remembered for the next open.
void IpBatchWindow::openTextFile() {
    if (running_)
        return;
    FileDialogRequest request;
    request.owner = this;
    request.title = QStringLiteral("打开含有 IP 地址的文件");
    request.filters = {QStringLiteral("文本文件 (*.txt *.log *.csv *.tsv)"),
                       QStringLiteral("所有文件 (*)")};
    request.initialDir = rememberedFolder(remembered_, kOpenFolderKey);
    const FileDialogResult chosen = desktop_.showFileDialog(request);
    if (!chosen.accepted || chosen.files.isEmpty())
        return;
    keepFolder(remembered_, kOpenFolderKey, chosen.files.first());
    lookUpFile(chosen.files.first());
}

// When the file cannot be opened, only a message is shown; the table and the state of the last run
// stay as they were.
void IpBatchWindow::lookUpFile(const QString& path) {
    if (running_)
        return;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        desktop_.MessageBox(
            this, QStringLiteral("无法打开文件：") + path + QLatin1Char('\n') + file->errorString(),
            kErrorMessage);
        return;
    }
    file_ = std::move(file);
    start(QFileInfo(path).fileName());
}

// Ends any network search, since the table is about to be refilled from the lookup.
void IpBatchWindow::start(const QString& what) {
    search_.stop();
    pending_.clear();
    what_ = what;
    table_->clear();
    shownSearch_.reset();
    // The rows point into the answers' columns, so the run's answers are kept in shownAnswers_; a
    // useSource during or after the run then leaves the rows valid. The rows no longer point into
    // a search result, hence the reset above.
    shownAnswers_ = answers_;
    running_ = true;
    setIdle(false);
    stopButton_->setEnabled(true);
    input_->setReadOnly(true);
    progress_->setValue(0);
    progress_->show();
    showCounts(QStringLiteral("正在查找："));
    // One pacer per run, dropped again in endRun.
    pacer_ = std::make_unique<PaintPacer>(this);
    slicer_.start();
}

QByteArray IpBatchWindow::readSlice(bool* atEnd, bool* failed) {
    if (file_) {
        // A read error is told from the end here: read(qint64) gives empty bytes for both.
        QByteArray block(kSliceBytes, Qt::Uninitialized);
        const qint64 got = file_->read(block.data(), kSliceBytes);
        *failed = got < 0;
        *atEnd = got <= 0;
        // A failed read (got −1) leaves an empty block.
        block.truncate(qMax<qint64>(got, 0));
        return block;
    }
    QByteArray block;
    // The last line may run past the slice size, hence the extra room.
    block.reserve(kSliceBytes + 4096);
    // Whole lines are added until the block holds at least kSliceBytes. Lines of 100 characters
    // take 101 bytes with their newline, so a slice stops after 649 lines (65,549 bytes). A single
    // line longer than the slice goes in whole.
    for (; nextLine_.isValid() && block.size() < kSliceBytes; nextLine_ = nextLine_.next()) {
        block += nextLine_.text().toUtf8();
        block += '\n';
        ++linesRead_;
    }
    *atEnd = !nextLine_.isValid();
    return block;
}

void IpBatchWindow::runSlice() {
    if (!running_)
        return;
    bool atEnd = false;
    bool failed = false;
    const QByteArray block = readSlice(&atEnd, &failed);
    if (failed) {
        // Read before endRun, which releases file_.
        const QString reason = file_->errorString();
        // The run is ended before the message is shown, so the timer is already stopped while the
        // message is up.
        endRun(QStringLiteral("读取 %1 时出错：").arg(what_));
        desktop_.MessageBox(this, QStringLiteral("读取 %1 时出错：%2").arg(what_, reason),
                            kErrorMessage);
        return;
    }
    // The tail kept from the last slice holds no place to cut: only the new bytes are searched.
    const size_t searched = size_t(pending_.size());
    pending_ += block;
    const std::string_view readSoFar(pending_.constData(), size_t(pending_.size()));
    // At the end of the text everything is searched; otherwise safeCut gives where this slice's
    // search ends, and the bytes after it wait in pending_.
    const size_t cut = atEnd ? readSoFar.size() : safeCut(readSoFar, searched);

    QString damage;
    findAddresses(readSoFar.substr(0, cut), [&](const FoundAddress& found) {
        // After the first damaged answer, the finds left in this slice are skipped; the run ends
        // below.
        if (!damage.isEmpty())
            return;
        const DatabaseAnswers::Answer answer = answers_->lookup(found.address);
        if (answer.damaged)
            damage = answer.damage;
        else
            table_->add(found.address, answer.networkPrefixLength, answer.columns);
    });
    // Only the searched bytes go; the tail after the cut stays for the next slice.
    pending_.remove(0, qsizetype(cut));
    // One view update for each slice, however many rows it added.
    table_->publish();

    // For a file, done is the file position less the unsearched tail: at position 131,072 with a
    // 20-byte tail, done is 131,052 of a 262,144-byte file, and the bar shows 499. The paste box
    // counts lines instead.
    const qint64 total = file_ ? file_->size() : input_->document()->blockCount();
    const qint64 done = file_ ? file_->pos() - pending_.size() : linesRead_;
    // An empty file (total 0) leaves the bar at 0 instead of dividing by zero.
    progress_->setValue(total > 0 ? int(done * kProgressSteps / total) : 0);
    showCounts(QStringLiteral("正在查找："));
    emit progressed(done, total);

    // A damaged database wins over reaching the end in the same slice.
    if (!damage.isEmpty()) {
        endRun(QStringLiteral("离线数据库已损坏，已停止："));
        desktop_.MessageBox(this, QStringLiteral("离线数据库已损坏：") + damage, kErrorMessage);
    } else if (atEnd) {
        progress_->setValue(kProgressSteps);
        // The run ends at the last slice, so endRun is reached only once per run.
        endRun(table_->occurrences() == 0 ? QStringLiteral("%1 中没有 IP 地址。").arg(what_)
                                          : QStringLiteral("完成："));
    }
}

void IpBatchWindow::stop() {
    if (running_)
        endRun(QStringLiteral("已停止："));
}

// Every way a run ends comes here: the timer and pacer stop, the reading state is dropped, and the
// rows added since the last sort are placed by it.
void IpBatchWindow::endRun(const QString& outcome) {
    slicer_.stop();
    pacer_.reset();
    running_ = false;
    file_.reset();
    nextLine_ = {};
    pending_.clear();
    table_->resort();
    setIdle(true);
    stopButton_->setEnabled(false);
    input_->setReadOnly(false);
    if (pages_->currentWidget() == summary_)
        summary_->refresh();
    // With nothing found, the outcome stands alone, since counts of zero would add nothing.
    if (table_->occurrences() == 0)
        status_->setText(outcome);
    else
        showCounts(outcome);
    emit runEnded();
}

// Example: 正在查找：1200 个地址，345 个不同, meaning 1,200 finds in all and 345 distinct addresses.
void IpBatchWindow::showCounts(const QString& lead) {
    status_->setText(
        lead +
        QStringLiteral("%1 个地址，%2 个不同").arg(table_->occurrences()).arg(table_->addresses()));
}

// The menu deletes itself once closed, and the actions reflect the selection and export state at
// the moment it opens.
void IpBatchWindow::showRowMenu(const QPoint& position) {
    auto* menu = new QMenu(view_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy =
        menu->addAction(QStringLiteral("复制选中的行"), this, &IpBatchWindow::copySelectedRows);
    copy->setShortcut(QKeySequence::Copy); // shown; the view's key handler does the copying
    copy->setEnabled(view_->selectionModel()->hasSelection());
    QAction* all = menu->addAction(QStringLiteral("全选"), view_, &QTableView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(table_->rowCount() > 0);
    menu->addSeparator();
    menu->addAction(exportButton_->text(), this, &IpBatchWindow::exportTable)
        ->setEnabled(exportButton_->isEnabled());
    menu->popup(view_->viewport()->mapToGlobal(position));
}

// selectedRows gives view rows, and rowsText maps them through the view order.
void IpBatchWindow::copySelectedRows() {
    QList<int> rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        rows.append(index.row());
    // With nothing selected, the current row is copied instead.
    if (rows.isEmpty() && view_->currentIndex().isValid())
        rows.append(view_->currentIndex().row());
    if (!rows.isEmpty())
        QGuiApplication::clipboard()->setText(table_->rowsText(rows));
}

// Saving waits for the run to end, and an empty table has nothing to save.
void IpBatchWindow::exportTable() {
    if (running_ || table_->addresses() == 0)
        return;
    const std::optional<TableTarget> target =
        askTableTarget(desktop_, this, QStringLiteral("IP查询结果"), remembered_);
    if (!target)
        return;
    TableText text(target->format, true);
    table_->writeRows(text);
    // The reported row count is the number of distinct addresses, one row each.
    if (saveTable(desktop_, this, *target, text.bytes()))
        status_->setText(QStringLiteral("已导出 %1 行到 %2")
                             .arg(table_->addresses())
                             .arg(QFileInfo(target->path).fileName()));
}

namespace {

// The first local file a drag carries, or "".
QString droppedFile(const QMimeData* data) {
    // Only a local file URL counts; other URLs are skipped, and with none the result is empty.
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                return url.toLocalFile();
    return {};
}

} // namespace

bool IpBatchWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A drag with a local file is consumed either way, so the paste box never takes it as
        // text; during a run it is refused.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (droppedFile(drag->mimeData()).isEmpty())
            break;
        if (running_)
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = droppedFile(drop->mimeData());
        if (path.isEmpty())
            break;
        // Accepted even during a run, although lookUpFile then returns without starting one.
        drop->acceptProposedAction();
        lookUpFile(path);
        return true;
    }
    default:
        break;
    }
    // Every other event, including drags without a file, goes on as usual.
    return QDialog::eventFilter(watched, event);
}

void IpBatchWindow::closeEvent(QCloseEvent* event) {
    // Both the slice run and any network search end before the window closes.
    stop();
    search_.stop();
    QDialog::closeEvent(event);
}
