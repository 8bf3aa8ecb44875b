/*
 * A table model of addresses or networks with their answers, built up in rows_ and shown only as
 * far as published_. add merges repeats of an address into one row by counting them, finding it
 * through an open-addressed slot table; addNetwork appends a row without that check. New rows stay
 * invisible until publish announces them, and order_ maps each view row to its rows_ index so sort
 * can reorder without moving rows. The place, carrier and source texts and their collation keys
 * are made once per answer pointer and cached in labels_.
 */
#include "ip_lookup/ip_batch_table.h"

#include "app/text.h"
#include "ip_data/ip_query.h"
#include "ip_lookup/table_export.h"

#include <QCollator>
#include <algorithm>

namespace {

// The network's first address, which sorts networks as addresses do.
IpNumber networkStart(const IpAddress& address, int prefixLength) {
    const int bits = address.v6 ? 128 : 32;
    const int host = bits - std::clamp(prefixLength, 0, bits);
    return host >= 128 ? IpNumber(0) : (address.number >> host) << host;
}

QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Country to district as Chinese addresses are written (as the result box shows them, so
// 中国 only when nothing narrower is known); a correction that names only a location gives it.
QString placeOf(const AnswerColumns& columns) {
    LocationRecord record;
    record.country = qs(columns.country);
    record.region = qs(columns.region);
    record.city = qs(columns.city);
    record.district = qs(columns.district);
    // locationText's text is converted with fromGbk; when it comes back empty the country alone is
    // used.
    QString place = fromGbk(locationText(record));
    if (place.isEmpty())
        place = record.country;
    // The raw location is the last fallback, used only when there is no place, ISP or owner, so it
    // never appears beside a carrier.
    if (place.isEmpty() && columns.isp.empty() && columns.owner.empty())
        place = qs(columns.location);
    return place;
}

QString carrierOf(const AnswerColumns& columns) {
    QString carrier = qs(columns.isp);
    // The owner is appended after a space only when it differs from the ISP: 联通 and 联通 give 联通,
    // and an empty ISP with owner X gives X.
    if (!columns.owner.empty() && columns.owner != columns.isp)
        carrier += (carrier.isEmpty() ? QString() : QStringLiteral(" ")) + qs(columns.owner);
    return carrier;
}

} // namespace

size_t IpBatchTable::slotOf(const IpAddress& address) const {
    const uint64_t low = uint64_t(address.number);
    const uint64_t high = uint64_t(address.number >> 64);
    // Mixes both halves and the family flag, so an IPv4 and an IPv6 address with the same number
    // need not collide; shifting off slotShift_ bits keeps the product's top bits as the slot.
    const uint64_t mixed =
        (low ^ (high * 0xC2B2AE3D27D4EB4Full) ^ uint64_t(address.v6)) * 0x9E3779B97F4A7C15ull;
    return size_t(mixed >> slotShift_);
}

IpBatchTable::IpBatchTable(QObject* parent) : QAbstractTableModel(parent) {}

IpBatchTable::~IpBatchTable() = default;

int IpBatchTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : published_;
}

int IpBatchTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant IpBatchTable::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const names[] = {"地址", "网段", "位置", "运营商", "来源", "次数"};
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(names[section]);
    if (role == Qt::ToolTipRole && section == CountColumn)
        return QStringLiteral("这个地址在文本中出现的次数");
    return {};
}

QVariant IpBatchTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= published_ || index.column() >= ColumnCount)
        return {};
    const Row& row = rowAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return text(row, index.column());
    if (role == Qt::TextAlignmentRole && index.column() == CountColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QString IpBatchTable::text(const Row& row, int column) const {
    switch (column) {
    case AddressColumn:
        return QString::fromStdString(ipText(row.address));
    case NetworkColumn:
        return QString::fromStdString(networkText(row.address, row.prefixLength));
    case PlaceColumn:
    case CarrierColumn:
    case SourceColumn:
        // Place, carrier and source must be consecutive columns in this order, since the label
        // index is the column's offset from PlaceColumn.
        return labels(row.columns).texts[column - PlaceColumn];
    case CountColumn:
        return QString::number(row.count);
    default:
        return {};
    }
}

const IpBatchTable::Labels& IpBatchTable::labels(const AnswerColumns* columns) const {
    // Labels are cached by answer pointer, so rows sharing one answer share texts and keys; a null
    // pointer is cached like any other and gives empty columns.
    auto it = labels_.find(columns);
    if (it != labels_.end())
        return **it;
    static const AnswerColumns none;
    const AnswerColumns& c = columns ? *columns : none;
    auto made = std::make_shared<Labels>();
    made->texts[0] = placeOf(c);
    made->texts[1] = carrierOf(c);
    made->texts[2] = qs(c.source);
    // Keys are built once here under the Chinese locale's rules, so sorting compares keys rather
    // than collating strings each time.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    for (int i = 0; i < 3; ++i)
        made->keys[i] = std::make_unique<QCollatorSortKey>(collator.sortKey(made->texts[i]));
    // The reference points into the heap-held Labels, so it stays valid when later inserts grow
    // the hash.
    return **labels_.insert(columns, made);
}

void IpBatchTable::clear() {
    beginResetModel();
    rows_.clear();
    order_.clear();
    // Slot 0 means empty and other values are row index plus one; the slot count is a power of
    // two, and the shift leaves exactly the bits needed to index it.
    slots_.assign(size_t(1) << kFirstSlotBits, 0);
    slotShift_ = 64 - kFirstSlotBits;
    labels_.clear();
    published_ = 0;
    occurrences_ = 0;
    countsChanged_ = false;
    endResetModel();
}

void IpBatchTable::addNetwork(const IpAddress& first, int prefixLength,
                              const AnswerColumns* columns) {
    ++occurrences_;
    // Each found network becomes its own row with a count of 1 and is not entered in the slot
    // table.
    rows_.push_back({first, columns, prefixLength, 1});
    order_.push_back(int(order_.size()));
}

void IpBatchTable::add(const IpAddress& address, int prefixLength, const AnswerColumns* columns) {
    ++occurrences_;
    const size_t mask = slots_.size() - 1;
    size_t at = slotOf(address);
    // Linear probing from the hashed slot: a matching address only gains a count, and the first
    // empty slot takes the new row.
    for (; slots_[at] != 0; at = (at + 1) & mask) {
        Row& row = rows_[size_t(slots_[at] - 1)];
        if (row.address == address) {
            ++row.count;
            countsChanged_ = true;
            return;
        }
    }
    rows_.push_back({address, columns, prefixLength, 1});
    order_.push_back(int(order_.size()));
    slots_[at] = int(rows_.size());
    // The table grows once rows pass half the slots: with 8 slots the fifth row makes 10 > 8, so
    // slots become 16 and one fewer bit is shifted off the hash.
    if (rows_.size() * 2 <= slots_.size())
        return;
    // Twice as many slots, every row placed again.
    slots_.assign(slots_.size() * 2, 0);
    --slotShift_;
    const size_t wider = slots_.size() - 1;
    for (size_t i = 0; i < rows_.size(); ++i) {
        size_t free = slotOf(rows_[i].address);
        while (slots_[free] != 0)
            free = (free + 1) & wider;
        slots_[free] = int(i + 1);
    }
}

void IpBatchTable::publish() {
    // Counts raised since the last publish are announced for the whole count column of published
    // rows, then new rows are inserted after them.
    if (countsChanged_ && published_ > 0) {
        countsChanged_ = false;
        emit dataChanged(index(0, CountColumn), index(published_ - 1, CountColumn));
    }
    if (int(rows_.size()) > published_) {
        beginInsertRows({}, published_, int(rows_.size()) - 1);
        published_ = int(rows_.size());
        endInsertRows();
    }
}

void IpBatchTable::resort() {
    publish();
    if (sortColumn_ >= 0)
        sort(sortColumn_, sortOrder_);
}

bool IpBatchTable::less(const Row& a, const Row& b) const {
    const auto byAddress = [](const Row& x, const Row& y) {
        // IPv4 addresses sort before IPv6 ones, and every tie below falls back to this address
        // order.
        return std::tie(x.address.v6, x.address.number) < std::tie(y.address.v6, y.address.number);
    };
    switch (sortColumn_) {
    case NetworkColumn: {
        // Networks sort by family, then first address, then prefix length, so a wider network
        // comes before narrower ones starting at the same address.
        const auto x =
            std::make_tuple(a.address.v6, networkStart(a.address, a.prefixLength), a.prefixLength);
        const auto y =
            std::make_tuple(b.address.v6, networkStart(b.address, b.prefixLength), b.prefixLength);
        if (x != y)
            return x < y;
        break;
    }
    case PlaceColumn:
    case CarrierColumn:
    case SourceColumn: {
        const int i = sortColumn_ - PlaceColumn;
        const int compared = labels(a.columns).keys[i]->compare(*labels(b.columns).keys[i]);
        if (compared != 0)
            return compared < 0;
        break;
    }
    case CountColumn:
        if (a.count != b.count)
            return a.count < b.count;
        break;
    default:
        break;
    }
    return byAddress(a, b);
}

void IpBatchTable::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount)
        return;
    publish();
    sortColumn_ = column;
    sortOrder_ = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are mapped to underlying rows before sorting and back to their new view
    // rows after, so selections follow their rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    for (const QModelIndex& index : before)
        rowsBefore.push_back(order_[size_t(index.row())]);

    std::stable_sort(order_.begin(), order_.end(), [&](int x, int y) {
        // Descending swaps the arguments rather than negating the result, keeping a strict
        // ordering for stable_sort; the address tie-break reverses too.
        return order == Qt::AscendingOrder ? less(rows_[size_t(x)], rows_[size_t(y)])
                                           : less(rows_[size_t(y)], rows_[size_t(x)]);
    });

    std::vector<int> viewRowOf(order_.size());
    for (size_t i = 0; i < order_.size(); ++i)
        viewRowOf[size_t(order_[i])] = int(i);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(viewRowOf[size_t(rowsBefore[size_t(i)])], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString IpBatchTable::rowsText(QList<int> rows) const {
    // Sorted so copied text follows the view order whatever order the rows were selected in; rows
    // outside the published range are skipped.
    std::sort(rows.begin(), rows.end());
    QString out;
    for (const int viewRow : rows) {
        if (viewRow < 0 || viewRow >= published_)
            continue;
        const Row& row = rowAt(viewRow);
        for (int column = 0; column < ColumnCount; ++column) {
            QString cell = text(row, column);
            // Tabs and line breaks inside a cell become spaces so each row stays one tab-separated
            // line.
            cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            out += cell + (column + 1 < ColumnCount ? QLatin1Char('\t') : QLatin1Char('\n'));
        }
    }
    return out;
}

void IpBatchTable::writeRows(TableText& out) const {
    static const AnswerColumns none;
    // Writes every row in view order, including rows not yet published, with the network filled in
    // from the row's own prefix.
    for (int viewRow = 0; viewRow < int(order_.size()); ++viewRow) {
        const Row& row = rowAt(viewRow);
        AnswerColumns columns = row.columns ? *row.columns : none;
        columns.network = networkText(row.address, row.prefixLength);
        out.add(ipText(row.address), columns, row.count);
    }
}

void IpBatchTable::forEachAnswer(
    const std::function<void(const AnswerColumns&, int count)>& visit) const {
    static const AnswerColumns none;
    // Visits rows in the order they were added, not the view order, with empty columns for a row
    // without an answer.
    for (const Row& row : rows_)
        visit(row.columns ? *row.columns : none, row.count);
}
