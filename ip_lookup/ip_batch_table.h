#pragma once

#include "ip_data/answer_rows.h"
#include "ip_data/ip_address.h"

#include <QAbstractTableModel>
#include <QCollatorSortKey>
#include <QHash>
#include <QModelIndexList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TableText;

// The addresses found in a text and their answers, one row an address: an address found again
// counts on its row. Rows are added in batches that views learn of at once (publish), so a
// hundred thousand rows cost a view a few dozen updates. The answers' columns are kept by the
// DatabaseAnswers that gave them, which must outlive the rows.
class IpBatchTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        AddressColumn,
        NetworkColumn,
        PlaceColumn,
        CarrierColumn,
        SourceColumn,
        CountColumn,
        ColumnCount
    };

    explicit IpBatchTable(QObject* parent = nullptr);
    ~IpBatchTable() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Addresses and networks sort as numbers (IPv4 before IPv6), counts as numbers, the
    // texts in Chinese dictionary order; rows that tie keep address order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void clear();
    void add(const IpAddress& address, int prefixLength, const AnswerColumns* columns);
    // A row of its own whatever rows are there: a network that two databases both hold is two
    // rows, each with its source. Not to be mixed with add() in one filling.
    void addNetwork(const IpAddress& first, int prefixLength, const AnswerColumns* columns);
    // Shows the rows and counts added since the last call. Rows added after a sort stand
    // below the sorted ones until resort().
    void publish();
    // Sorts again as the last sort did, rows added since included.
    void resort();

    // Every find, repeats included, and the different addresses.
    qint64 occurrences() const { return occurrences_; }
    int addresses() const { return int(rows_.size()); }

    // The shown columns of these rows (view order), one line each, tab-separated.
    QString rowsText(QList<int> rows) const;
    // Every row in view order, with every answer column and the count.
    void writeRows(TableText& out) const;
    // Every row's answer (empty columns where none) and count, in the order found.
    void forEachAnswer(const std::function<void(const AnswerColumns&, int count)>& visit) const;

private:
    struct Row {
        IpAddress address;
        const AnswerColumns* columns = nullptr;
        int prefixLength = 0;
        int count = 0;
    };
    // What the place, carrier and source columns show of one answer, and how they sort.
    struct Labels {
        QString texts[3];
        std::unique_ptr<QCollatorSortKey> keys[3];
    };

    const Row& rowAt(int viewRow) const { return rows_[order_[size_t(viewRow)]]; }
    const Labels& labels(const AnswerColumns* columns) const;
    QString text(const Row& row, int column) const;
    bool less(const Row& a, const Row& b) const;

    std::vector<Row> rows_;  // in the order found
    std::vector<int> order_; // rows_ positions in view order
    int published_ = 0;      // rows a view knows of
    // Each address's row (its rows_ position + 1; 0 is a free slot), found by a hash of the
    // address in an open-addressed table at most half full: one probe or two, no allocation
    // per address.
    static constexpr int kFirstSlotBits = 10;
    std::vector<int> slots_ = std::vector<int>(size_t(1) << kFirstSlotBits);
    int slotShift_ = 64 - kFirstSlotBits;
    size_t slotOf(const IpAddress& address) const;
    qint64 occurrences_ = 0;
    bool countsChanged_ = false;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    mutable QHash<const AnswerColumns*, std::shared_ptr<Labels>> labels_;
};
