/*
 * Shows how a batch's results count up by one chosen column. Each refresh builds a fresh
 * AddressSummary for the column picked in the combo box, has the fill callback count the current
 * results into it, and writes its rows into a three-column table of count, share and value, with a
 * total line above. The combo box's changes and the constructor both run refresh, so the table
 * follows the chosen column. Export writes the last built summary in the format the person picks
 * and is enabled only while that summary has counted something.
 */
#include "ip_lookup/batch_summary_view.h"

#include "app/desktop.h"
#include "ip_lookup/table_export.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

struct ColumnChoice {
    const char* caption;
    AddressSummary::Column column;
};
// The combo box lists these in this order, and column() maps its index back through the same
// array, so each caption must stay beside its column.
const ColumnChoice kColumns[] = {
    {"国家", AddressSummary::Column::Country},   {"省份/地区", AddressSummary::Column::Region},
    {"城市", AddressSummary::Column::City},      {"运营商", AddressSummary::Column::Isp},
    {"自治系统号", AddressSummary::Column::Asn},
};

// Cell text is always vertically centred; the caller picks only the horizontal alignment, and the
// table owns the item once setItem takes it.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

} // namespace

BatchSummaryView::BatchSummaryView(Desktop& desktop, QSettings* remembered, Fill fill,
                                   QWidget* parent)
    : QWidget(parent), desktop_(desktop), remembered_(remembered), fill_(std::move(fill)) {
    auto* label = new QLabel(QStringLiteral("统计列："), this);
    column_ = new QComboBox(this);
    column_->setObjectName(QStringLiteral("统计列"));
    for (const ColumnChoice& choice : kColumns)
        column_->addItem(QString::fromUtf8(choice.caption));
    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("统计合计"));
    exportButton_ = new QPushButton(QStringLiteral("导出统计…"), this);
    exportButton_->setObjectName(QStringLiteral("导出统计"));
    exportButton_->setAutoDefault(false);
    exportButton_->setMinimumSize(72, 24);
    exportButton_->setEnabled(false);
    connect(column_, &QComboBox::currentIndexChanged, this, &BatchSummaryView::refresh);
    connect(exportButton_, &QPushButton::clicked, this, &BatchSummaryView::exportSummary);

    // Starts with no rows; refresh sets the row count and the headers, since the third header is
    // the chosen column's caption.
    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName(QStringLiteral("统计表"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->resizeSection(0, 90);
    table_->horizontalHeader()->resizeSection(1, 80);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(column_);
    row->addSpacing(12);
    row->addWidget(total_, 1);
    row->addWidget(exportButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addLayout(row);
    layout->addWidget(table_, 1);
    // Builds the first summary now, so the view shows the current results before any column
    // change.
    refresh();
}

AddressSummary::Column BatchSummaryView::column() const {
    // Clamped so that an index of -1, which the combo box reports when it has no current item,
    // still picks a valid entry.
    return kColumns[qBound(0, column_->currentIndex(), int(std::size(kColumns)) - 1)].column;
}

void BatchSummaryView::refresh() {
    // emplace replaces any earlier summary, so counts start from zero on every refresh rather than
    // adding to the last ones.
    summary_.emplace(column());
    fill_(*summary_);
    const std::vector<AddressSummary::Row> rows = summary_->rows();
    table_->setRowCount(int(rows.size()));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("数量"), QStringLiteral("占比"), column_->currentText()});
    const uint64_t total = summary_->total();
    for (int i = 0; i < int(rows.size()); ++i) {
        const AddressSummary::Row& summaryRow = rows[size_t(i)];
        table_->setItem(i, 0, cell(QString::number(summaryRow.count), Qt::AlignRight));
        table_->setItem(
            i, 1,
            cell(QString::fromStdString(AddressSummary::shareText(summaryRow.count, total)),
                 Qt::AlignRight));
        table_->setItem(i, 2, cell(QString::fromStdString(summaryRow.value), Qt::AlignLeft));
    }
    // With nothing counted the label says so and export stays off; otherwise it gives the total
    // and the number of distinct values, e.g. 120 addresses over 7 countries.
    total_->setText(total == 0 ? QStringLiteral("还没有结果")
                               : QStringLiteral("合计 %1，%2 个不同的值")
                                     .arg(qulonglong(total))
                                     .arg(qsizetype(rows.size())));
    exportButton_->setEnabled(total > 0);
}

void BatchSummaryView::exportSummary() {
    // Nothing to write when no summary exists or it counted nothing.
    if (!summary_ || summary_->total() == 0)
        return;
    const std::optional<TableTarget> target =
        askTableTarget(desktop_, this, QStringLiteral("IP统计"), remembered_);
    if (!target)
        return;
    const std::string text = summary_->text(target->format);
    // On success the total line shows the file's name until the next refresh writes the totals
    // again.
    if (saveTable(desktop_, this, *target, QByteArray::fromStdString(text)))
        total_->setText(QStringLiteral("已导出到 %1").arg(QFileInfo(target->path).fileName()));
}
