#pragma once

#include "ip_data/address_summary.h"

#include <QWidget>
#include <functional>
#include <optional>

class Desktop;
class QComboBox;
class QLabel;
class QPushButton;
class QSettings;
class QTableWidget;

// 统计: the counts of a batch's results by one column (country, region, city, isp, asn), most
// first, with each one's share, as zorvelta ip --summary --by writes them; exportable.
class BatchSummaryView : public QWidget {
    Q_OBJECT
public:
    // fill counts the current results into the summary it is given.
    using Fill = std::function<void(AddressSummary&)>;
    BatchSummaryView(Desktop& desktop, QSettings* remembered, Fill fill, QWidget* parent = nullptr);

    AddressSummary::Column column() const;
    const std::optional<AddressSummary>& summary() const { return summary_; }

public slots:
    // Counts the results again.
    void refresh();
    void exportSummary();

private:
    Desktop& desktop_;
    QSettings* remembered_;
    Fill fill_;
    std::optional<AddressSummary> summary_;
    QComboBox* column_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* exportButton_ = nullptr;
};
