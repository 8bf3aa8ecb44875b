// 批量查询's other ways to fill its table: 按地区查找 (back from a place to its networks), and
// the choice of databases its lookups ask.
#include "ip_lookup/ip_batch_window.h"

#include "app/desktop.h"
#include "ip_lookup/batch_summary_view.h"
#include "ip_lookup/ip_batch_table.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

// showFound is connected to the search here, so this must run before any search is started.
void IpBatchWindow::buildFindRow(QLayout* into) {
    auto* label = new QLabel(QStringLiteral("按地区查找："), this);
    findWords_ = new QLineEdit(this);
    findWords_->setObjectName(QStringLiteral("地区词"));
    findWords_->setPlaceholderText(
        QStringLiteral("地名、运营商或机构，几个词用空格隔开（如 北京 联通）"));
    findWords_->setClearButtonEnabled(true);
    findButton_ = new QPushButton(QStringLiteral("查找网段"), this);
    findButton_->setObjectName(QStringLiteral("按地区查找"));
    findButton_->setAutoDefault(false);
    findButton_->setMinimumSize(72, 24);
    findButton_->setToolTip(QStringLiteral("列出回答中含有全部这些词的每个网段"));
    connect(findButton_, &QPushButton::clicked, this, &IpBatchWindow::findNetworks);
    connect(findWords_, &QLineEdit::returnPressed, this, &IpBatchWindow::findNetworks);
    connect(&search_, &NetworkSearch::finished, this, &IpBatchWindow::showFound);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(findWords_, 1);
    row->addWidget(findButton_);
    // The caller must pass a box layout; the cast is not checked.
    static_cast<QBoxLayout*>(into)->addLayout(row);
}

void IpBatchWindow::findNetworks() {
    // Ignored while running_ is set, so a search never starts beside a running lookup.
    if (running_)
        return;
    // Splits on any run of whitespace and drops empty pieces, so "  北京   联通 " gives two words.
    const QStringList words =
        findWords_->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        status_->setText(QStringLiteral("请先输入要查找的地名、运营商或机构。"));
        findWords_->setFocus();
        return;
    }
    // The search needs either the list of databases or a database file path to walk.
    if (!source_.databases && databasePath_.isEmpty()) {
        status_->setText(QStringLiteral("按地区查找需要离线数据库文件。"));
        return;
    }
    progress_->hide();
    // A search under way is replaced by this one.
    search_.start(words, source_.databases, databasePath_);
    status_->setText(QStringLiteral("正在查找含有“%1”的网段…").arg(words.join(QLatin1Char(' '))));
}

void IpBatchWindow::showFound(const std::shared_ptr<NetworkSearch::Result>& result) {
    const QString words = result->words.join(QLatin1Char(' '));
    // Only a search that failed and found nothing is reported as an error; one that found networks
    // before failing still shows them.
    if (!result->damage.isEmpty() && result->networks.empty()) {
        status_->setText(QStringLiteral("按地区查找“%1”未能完成。").arg(words));
        desktop_.MessageBox(this, QStringLiteral("按地区查找未能完成：") + result->damage,
                            kErrorMessage);
        emit searchEnded();
        return;
    }
    // The table is emptied and the earlier lookup answers released; the search result is kept
    // while its rows are shown.
    table_->clear();
    shownAnswers_.reset();
    shownSearch_ = result;
    for (const NetworkFinder::Found& found : result->networks)
        table_->addNetwork(found.first, found.prefixLength, found.columns);
    table_->publish();
    // publish makes the rows visible, then resort applies the sort the view already had.
    table_->resort();
    status_->setText(QStringLiteral("按地区查找“%1”：%2 个网段")
                         .arg(words)
                         .arg(qsizetype(result->networks.size())));
    exportButton_->setEnabled(table_->addresses() > 0);
    // The summary tab is recounted only when it is the one showing.
    if (pages_->currentWidget() == summary_)
        summary_->refresh();
    emit searchEnded();
}

void IpBatchWindow::useSource(IpSource source) {
    // The window is opened only over an offline source; a list that left none keeps the last.
    if (!source.offline() || running_)
        return;
    source_ = std::move(source);
    // The answers are built over either the list of databases or the single database, with the
    // source's corrections passed along as a pointer.
    answers_ =
        source_.databases
            ? std::make_shared<DatabaseAnswers>(*source_.databases, source_.corrections.get())
            : std::make_shared<DatabaseAnswers>(*source_.database, source_.corrections.get());
    // status_ may not exist yet when a source is set before the window's widgets are built.
    if (status_)
        status_->setToolTip(source_.label + QLatin1Char('\n') + source_.detail);
}

void IpBatchWindow::offerDatabaseChoice() {
    databasesButton_->show();
}

void IpBatchWindow::setIdle(bool idle) {
    // While not idle every control that starts or changes a lookup is off; export comes back only
    // when the table has rows.
    for (QPushButton* control : {openButton_, lookUpButton_, findButton_, databasesButton_})
        control->setEnabled(idle);
    exportButton_->setEnabled(idle && table_->addresses() > 0);
}
