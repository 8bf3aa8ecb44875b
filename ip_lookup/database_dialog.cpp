/*
 * Lets the person manage the ordered list of database files the lookups ask, with the bundled file
 * shown last and never movable. paths_ holds only the person's own files; showList rebuilds the
 * whole tree from it plus bundled_ each time, and changed() both rebuilds and emits
 * databasesChanged with the new list. infoOf opens and fully reads each file at most once, keeping
 * either its info or its failure text per path, and add and install drop a path's cached entries
 * first so a replaced file is read again. The remove and move buttons act only when the selected
 * row is one of the person's files.
 */
#include "ip_lookup/database_dialog.h"

#include "app/desktop.h"
#include "ip_data/database_summary.h"
#include "ip_data/location_databases.h"
#include "ip_lookup/table_export.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Settings key for the folder last chosen, shared by add and install so both file dialogs open
// where the last file came from.
constexpr const char* kDatabaseFolderKey = "ipLookup/databaseFolder";

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* made = new QPushButton(caption, parent);
    made->setObjectName(QString::fromUtf8(name));
    made->setAutoDefault(false);
    return made;
}

// Formats in the C locale, so the network counts read the same whatever the user's locale is.
QString count(uint64_t networks) {
    return QLocale::c().toString(qulonglong(networks));
}

} // namespace

IpDatabaseDialog::IpDatabaseDialog(Desktop& desktop, const QStringList& userPaths,
                                   const QString& bundled, QWidget* parent, QSettings* remembered)
    : QDialog(parent), desktop_(desktop), remembered_(remembered), paths_(userPaths),
      bundled_(bundled) {
    setWindowTitle(QStringLiteral("查询用的数据库"));
    resize(780, 300);
    auto* hint = new QLabel(QStringLiteral("每个地址从上到下问这些数据库，第一个知道它的回答；"
                                           "随程序附带的数据库总在最后。"),
                            this);
    hint->setWordWrap(true);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("数据库列表"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("文件"), QStringLiteral("格式"),
                            QStringLiteral("数据日期"), QStringLiteral("IPv4 网段"),
                            QStringLiteral("IPv6 网段")});
    list_->header()->resizeSection(0, 180);
    list_->header()->resizeSection(1, 140);
    list_->header()->resizeSection(2, 110);
    list_->header()->resizeSection(3, 90);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &IpDatabaseDialog::updateButtons);

    auto* addButton = button(this, "添加", QStringLiteral("添加…"));
    addButton->setToolTip(QStringLiteral("使用一个数据库文件，文件留在原处"));
    auto* installButton = button(this, "安装", QStringLiteral("安装…"));
    installButton->setToolTip(QStringLiteral("把数据库文件复制到本用户的数据库文件夹再使用"));
    removeButton_ = button(this, "移除", QStringLiteral("移除"));
    upButton_ = button(this, "上移", QStringLiteral("上移"));
    downButton_ = button(this, "下移", QStringLiteral("下移"));
    auto* closeButton = button(this, "关闭", QStringLiteral("关闭"));
    connect(addButton, &QPushButton::clicked, this, &IpDatabaseDialog::addDatabase);
    connect(installButton, &QPushButton::clicked, this, &IpDatabaseDialog::installDatabaseFile);
    connect(removeButton_, &QPushButton::clicked, this, &IpDatabaseDialog::removeSelected);
    connect(upButton_, &QPushButton::clicked, this, &IpDatabaseDialog::moveUp);
    connect(downButton_, &QPushButton::clicked, this, &IpDatabaseDialog::moveDown);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("数据库说明"));
    note_->setWordWrap(true);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* each : {addButton, installButton, removeButton_, upButton_, downButton_})
        buttons->addWidget(each);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* middle = new QHBoxLayout;
    middle->addWidget(list_, 1);
    middle->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(middle, 1);
    layout->addWidget(note_);
    // Selects the first of the person's files, or nothing when there are none and only the bundled
    // row shows.
    showList(paths_.isEmpty() ? -1 : 0);
}

bool IpDatabaseDialog::infoOf(const QString& path, DatabaseInfo* info, QString* problem) {
    // A path's cached answer, good or bad, is returned without opening the file again; only add
    // and install clear it.
    if (infos_.contains(path)) {
        *info = infos_.value(path);
        return true;
    }
    if (problems_.contains(path)) {
        *problem = problems_.value(path);
        return false;
    }
    // A whole walk of a large file takes a moment.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto reader = openLocationDatabase(path, ByteSource::Access::Copy, problem);
    if (reader)
        infos_.insert(path, *info = fullDatabaseInfo(*reader));
    else
        problems_.insert(path, *problem);
    // Restored on both paths, since every override cursor that is set needs one restore.
    QGuiApplication::restoreOverrideCursor();
    return bool(reader);
}

void IpDatabaseDialog::showList(int selectRow) {
    list_->clear();
    QStringList shown = paths_;
    if (!bundled_.isEmpty())
        shown << bundled_;
    for (int row = 0; row < shown.size(); ++row) {
        const QString& path = shown[row];
        // The bundled file, when there is one, is the row just after the person's files, so its
        // index equals paths_.size().
        const bool isBundled = row == paths_.size();
        QString name = QFileInfo(path).fileName();
        if (isBundled)
            name += QStringLiteral("（随程序附带）");
        auto* item = new QTreeWidgetItem(list_);
        DatabaseInfo info;
        QString problem;
        if (infoOf(path, &info, &problem)) {
            item->setText(1, info.format);
            item->setText(2, info.built.isEmpty() ? QStringLiteral("未注明") : info.built);
            item->setText(3, count(info.ipv4Networks));
            item->setText(4, count(info.ipv6Networks));
            item->setToolTip(0, path + QLatin1Char('\n') + databaseSummary(info));
        } else {
            // A file that cannot be opened still gets its row, with the reason in the format
            // column and the tooltip, so its place in the order stays visible.
            item->setText(1, QStringLiteral("无法使用：") + problem);
            item->setToolTip(0, path + QLatin1Char('\n') + problem);
        }
        item->setText(0, name);
        for (int column : {3, 4})
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Out-of-range rows, such as the -1 used for no selection, leave nothing selected.
    if (selectRow >= 0 && selectRow < list_->topLevelItemCount())
        list_->setCurrentItem(list_->topLevelItem(selectRow));
    note_->setText(paths_.isEmpty()
                       ? QStringLiteral("只用随程序附带的数据库。添加或安装的文件会排在它前面。")
                       : QStringLiteral("共 %1 个数据库。").arg(shown.size()));
    updateButtons();
}

int IpDatabaseDialog::selectedRow() const {
    const QTreeWidgetItem* item = list_->currentItem();
    // A current item that is not selected counts as no selection, so the buttons go off once the
    // selection is cleared.
    if (!item || !item->isSelected())
        return -1;
    return list_->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
}

void IpDatabaseDialog::updateButtons() {
    // Only the person's own files move and go; the bundled one stays last.
    const int row = selectedRow();
    const bool own = row >= 0 && row < paths_.size();
    removeButton_->setEnabled(own);
    upButton_->setEnabled(own && row > 0);
    // Down is off on the last of the person's files, so nothing moves onto or below the bundled
    // row; up is off on the first.
    downButton_->setEnabled(own && row + 1 < paths_.size());
}

QString IpDatabaseDialog::askForDatabase(const QString& title) {
    FileDialogRequest request;
    request.owner = this;
    request.title = title;
    request.filters = {QStringLiteral("IP 数据库 (*.dat *.db *.xdb *.mmdb *.ipdb)"),
                       QStringLiteral("所有文件 (*)")};
    request.initialDir = rememberedFolder(remembered_, kDatabaseFolderKey);
    const FileDialogResult chosen = desktop_.showFileDialog(request);
    // A cancelled dialog gives an empty path, which both callers treat as nothing to do.
    if (!chosen.accepted || chosen.files.isEmpty())
        return {};
    keepFolder(remembered_, kDatabaseFolderKey, chosen.files.first());
    return chosen.files.first();
}

void IpDatabaseDialog::addDatabase() {
    const QString path = askForDatabase(QStringLiteral("添加 IP 数据库"));
    if (path.isEmpty())
        return;
    // Checked as an install checks it: a file that is not a database is refused.
    DatabaseInfo info;
    QString problem;
    // Clearing the caches makes infoOf read the file now, even one that failed or was read before,
    // since it may have changed on disk.
    problems_.remove(path);
    infos_.remove(path);
    // A file that does not open as a database is refused and the list is left as it was.
    if (!infoOf(path, &info, &problem)) {
        desktop_.MessageBox(this,
                            QStringLiteral("“%1”不是能使用的 IP 数据库：%2").arg(path, problem),
                            kErrorMessage);
        return;
    }
    putFirst(path);
}

void IpDatabaseDialog::installDatabaseFile() {
    const QString path = askForDatabase(QStringLiteral("安装 IP 数据库"));
    if (path.isEmpty())
        return;
    QString problem;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString installed = installDatabase(path, &problem);
    QGuiApplication::restoreOverrideCursor();
    // installDatabase returns the installed copy's path, or an empty string with the reason in
    // problem.
    if (installed.isEmpty()) {
        desktop_.MessageBox(this, QStringLiteral("未安装“%1”：%2").arg(path, problem),
                            kErrorMessage);
        return;
    }
    // An install over a file of the same name replaces it: its info is read again.
    infos_.remove(installed);
    problems_.remove(installed);
    putFirst(installed);
}

void IpDatabaseDialog::putFirst(const QString& path) {
    // A file added last is most often the newest: it answers first.
    paths_.removeAll(path);
    paths_.prepend(path);
    changed(0);
}

void IpDatabaseDialog::removeSelected() {
    const int row = selectedRow();
    if (row < 0 || row >= paths_.size())
        return;
    paths_.removeAt(row);
    // Selects the row that took the removed one's place, or the new last row: removing row 2 of 3
    // selects row 1, and removing the only file gives -1, so nothing is selected.
    changed(qMin(row, paths_.size() - 1));
}

void IpDatabaseDialog::moveUp() {
    move(-1);
}

void IpDatabaseDialog::moveDown() {
    move(1);
}

void IpDatabaseDialog::move(int by) {
    const int row = selectedRow();
    const int to = row + by;
    // Both ends must lie among the person's files, so the bundled row is never moved and no file
    // moves past it.
    if (row < 0 || row >= paths_.size() || to < 0 || to >= paths_.size())
        return;
    paths_.move(row, to);
    changed(to);
}

void IpDatabaseDialog::changed(int selectRow) {
    showList(selectRow);
    // Every change is emitted at once with the whole new order, not only when the dialog closes.
    emit databasesChanged(paths_);
}
