// The lookup window's choice of databases (数据库…), shared with the 批量查询 window it opens.
#include "ip_lookup/ip_lookup_window.h"

#include "app/settings.h"
#include "ip_data/ip_database.h"
#include "ip_data/ip_query.h"
#include "ip_data/set_source.h"
#include "ip_data/user_databases.h"
#include "ip_lookup/database_dialog.h"
#include "ip_lookup/ip_batch_window.h"

#include <QLabel>
#include <QPushButton>

// Empty unless the bundled database exists and is ready.
QString IpLookupWindow::bundledDatabasePath() const {
    const IpDatabase* bundled = context_.ipDatabase;
    return bundled && bundled->state() == IpDatabase::State::Ready ? bundled->path() : QString();
}

// open() is modal to its owner and returns at once; the dialog deletes itself on closing, and each
// change it reports comes back as useDatabases.
void IpLookupWindow::editDatabases(QWidget* owner) {
    if (running_)
        return;
    auto* dialog = new IpDatabaseDialog(context_.desktop, userPaths_, bundledDatabasePath(),
                                        owner ? owner : this, context_.remembered);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &IpDatabaseDialog::databasesChanged, this, &IpLookupWindow::useDatabases);
    dialog->open();
}

// The new list is remembered, the source is rebuilt from it, and every 批量查询 window under this one
// (findChildren searches all descendants) gets the same source.
void IpLookupWindow::useDatabases(const QStringList& userPaths) {
    if (running_)
        return;
    userPaths_ = userPaths;
    keepUserDatabases(context_.remembered, userPaths_);
    useSource(windowIpSource(context_.settings, context_.ipDatabase, userPaths_));
    answeredBy_.clear();
    showSource();
    for (IpBatchWindow* batch : findChildren<IpBatchWindow*>())
        batch->useSource(source_);
}

void IpLookupWindow::noteAnsweringFile(const QByteArray& address) {
    // Where several databases answer, the source line names the one that did.
    if (!source_.databases || !answers_)
        return;
    // A colon means IPv6; otherwise IPv4. Text that does not parse is ignored.
    std::optional<IpAddress> parsed;
    if (address.contains(':'))
        parsed = parseIpAddress(address.toStdString());
    else if (const std::optional<uint32_t> v4 = parseIpv4(address))
        parsed = IpAddress::fromV4(*v4);
    if (!parsed)
        return;
    const DatabaseAnswers::Answer answer = answers_->lookup(*parsed);
    // Only an undamaged answer that found a network names a file; otherwise answeredBy_ stays as
    // it was.
    if (!answer.damaged && answer.columns && answer.columns->found)
        answeredBy_ = QString::fromStdString(answer.columns->source);
}
