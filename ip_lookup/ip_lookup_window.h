#pragma once

#include "app/app_context.h"
#include "app/fetch_url.h"
#include "ip_data/answer_rows.h"
#include "ip_data/ip_source.h"

#include <QByteArray>
#include <QDialog>
#include <chrono>
#include <memory>
#include <optional>

class IpAddressBox;
class PaintPacer;
class QLabel;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// Looks up where one IPv4 address, or every address of a range, is located. Each answer is
// appended to the result box as it comes.
class IpLookupWindow : public QDialog {
    Q_OBJECT
public:
    explicit IpLookupWindow(AppContext context, QWidget* parent = nullptr);
    ~IpLookupWindow() override;

    bool isRunning() const { return running_; }
    // How long one lookup may wait for the page.
    void setFetchTimeout(std::chrono::milliseconds timeout) { fetchTimeout_ = timeout; }

public slots:
    void ShowSingleMode();
    void ShowRangeMode();
    // Clears the result box, checks what was typed and looks up the address or the range.
    // Refused while a lookup runs.
    void RunIpQuery();
    // Looks up the address (IPv4 or IPv6) in single mode, as if typed into the box; refused
    // while a lookup runs.
    void lookUpAddress(const QString& address);
    // Ends the lookup under way after the request in flight is aborted.
    void stopIpQuery();
    // Opens the window that looks up every address of a pasted text or a file.
    void openBatchLookup();
    // Saves the addresses of the result box as a CSV or TSV table, one row an address.
    void exportResults();
    // 数据库…: the databases the lookups ask, over owner (this window or 批量查询).
    void editDatabases(QWidget* owner = nullptr);
    // The person's own databases from now on, in order, kept for the next run.
    void useDatabases(const QStringList& userPaths);
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildExtraControls();
    QByteArray resultTable(RowFormat format);
    void onQueryButton();
    void runRangeQuery();
    bool queryInto(const QByteArray& addressText);
    void appendResult(const QByteArray& gbkText);
    void beginRun();
    void endRun();
    void showProgress(quint64 done, quint64 total);
    void showSource();
    // Answers from source from now on.
    void useSource(IpSource source);
    void sayIfIncomplete(const QByteArray& address);
    // True when an IPv6 address typed into the single box can be looked up; else says why.
    bool acceptIpv6(const QByteArray& address);
    void Message(const QString& text);
    // The program's own database file, when it opened well ("" otherwise).
    QString bundledDatabasePath() const;
    void noteAnsweringFile(const QByteArray& address);

    AppContext context_;
    QPlainTextEdit* resultBox_ = nullptr;
    QRadioButton* singleRadio_ = nullptr;
    QRadioButton* rangeRadio_ = nullptr;
    QWidget* singleSet_[3] = {};
    QWidget* rangeSet_[6] = {};
    IpAddressBox* singleBox_ = nullptr;
    IpAddressBox* startBox_ = nullptr;
    IpAddressBox* endBox_ = nullptr;
    QPushButton* queryButton_ = nullptr;
    QPushButton* batchButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* databasesButton_ = nullptr;
    // The person's databases, asked before the bundled one.
    QStringList userPaths_;
    // The file that gave the last single lookup's answer, when several are asked.
    QString answeredBy_;
    // Says where the answers come from, and how far a range run has got.
    QLabel* progressLabel_ = nullptr;
    IpSource source_;
    // The database's answers, kept for every lookup of the window while source_ stays.
    std::optional<DatabaseAnswers> answers_;
    // How many answers the last run had, how many came from the user's corrections, and the
    // last of those.
    quint64 answeredCount_ = 0;
    quint64 correctedCount_ = 0;
    int lastCorrectionLine_ = 0;
    QString lastCorrection_;

    std::chrono::milliseconds fetchTimeout_{15000};
    FetchCancel cancel_;
    // One for each run, so that the lookups of a range share their connections.
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<PaintPacer> pacer_;
    bool running_ = false;
    bool stopRequested_ = false;
    // A close or done() that came while a lookup ran, carried out once it has unwound.
    bool closePending_ = false;
    int donePending_ = -1;
};
