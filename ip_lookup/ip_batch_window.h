#pragma once

#include "ip_data/answer_rows.h"
#include "ip_data/ip_source.h"
#include "ip_lookup/network_search.h"

#include <QByteArray>
#include <QDialog>
#include <QTextBlock>
#include <QTimer>
#include <memory>

class BatchSummaryView;
class Desktop;
class IpBatchTable;
class IpdbReader;
class PaintPacer;
class QIODevice;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QTabWidget;
class QTableView;

// Looks up every IPv4 and IPv6 address of a pasted text or a text file (a list, a log, a
// spreadsheet column) in the offline database and lists them in a table that sorts, copies
// (Ctrl+C: the selected rows, tab-separated) and saves as CSV or TSV. The text is read a slice
// at a time between the window's events, so the window paints and 停止 is taken while a
// large text is looked up.
class IpBatchWindow : public QDialog {
    Q_OBJECT
public:
    // corrections: the user's corrections over the database, held as long as the window.
    // remembered: where the folders last opened and saved to are kept (none: not kept).
    IpBatchWindow(Desktop& desktop, const IpdbReader& database, QWidget* parent = nullptr,
                  std::shared_ptr<const IpCorrections> corrections = nullptr,
                  QSettings* remembered = nullptr);
    // Answers from source (the bundled database, or the person's databases with it);
    // 按地区查找 walks source's databases, or the file at databasePath when it has none.
    IpBatchWindow(Desktop& desktop, IpSource source, const QString& databasePath,
                  QWidget* parent = nullptr, QSettings* remembered = nullptr);
    ~IpBatchWindow() override;

    bool isRunning() const { return running_; }
    bool isSearching() const { return search_.isRunning(); }
    const IpBatchTable& table() const { return *table_; }
    // Shows 数据库…, which then asks for databasesWanted.
    void offerDatabaseChoice();

signals:
    // After each slice of the text: how much of it has been read (bytes of a file, lines of
    // the paste box) and of how much.
    void progressed(qint64 done, qint64 total);
    void runEnded();
    // 按地区查找 has its networks in the table (or ended with a problem said).
    void searchEnded();
    // 数据库… was clicked.
    void databasesWanted();

public slots:
    // Looks up the addresses of the text in the paste box.
    void lookUpPastedText();
    // Asks for a text file and looks up its addresses.
    void openTextFile();
    // Looks up the addresses of the text file at path.
    void lookUpFile(const QString& path);
    void stop();
    // Saves the table, in the order shown.
    void exportTable();
    void copySelectedRows();
    // 按地区查找: the networks whose answer holds every word of the box.
    void findNetworks();
    // Answers from source from now on; the table keeps what it shows until the next run.
    void useSource(IpSource source);

protected:
    void closeEvent(QCloseEvent* event) override;
    // A file dropped on the window (the paste box included) is looked up as if opened.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The table's right-click menu: copy, select all, export.
    void showRowMenu(const QPoint& position);
    void start(const QString& what);
    void runSlice();
    // The next slice's bytes; atEnd once the text has no more, failed when the file could not
    // be read.
    QByteArray readSlice(bool* atEnd, bool* failed);
    void endRun(const QString& outcome);
    void showCounts(const QString& lead);
    void showFound(const std::shared_ptr<NetworkSearch::Result>& result);
    void buildFindRow(QLayout* into);
    void setIdle(bool idle);

    Desktop& desktop_;
    QSettings* remembered_;
    IpSource source_;
    QString databasePath_;
    std::shared_ptr<DatabaseAnswers> answers_;
    // What the table's rows point into: the answers of the run that filled it, or the search.
    std::shared_ptr<DatabaseAnswers> shownAnswers_;
    std::shared_ptr<NetworkSearch::Result> shownSearch_;
    NetworkSearch search_;
    QLineEdit* findWords_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QPushButton* databasesButton_ = nullptr;
    QTabWidget* pages_ = nullptr;
    BatchSummaryView* summary_ = nullptr;
    IpBatchTable* table_ = nullptr;
    QPlainTextEdit* input_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* lookUpButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QTableView* view_ = nullptr;

    // The text of the run under way, read a slice at a time: a file, or else the paste box a
    // line at a time (the box is read-only meanwhile; its whole text at once would hold
    // the window for a tenth of a second at a hundred thousand lines).
    std::unique_ptr<QIODevice> file_;
    QTextBlock nextLine_;
    int linesRead_ = 0;
    // Read but not yet searched: the tail of a slice where an address may go on in the next.
    QByteArray pending_;
    QString what_;
    QTimer slicer_;
    // Paints a few dozen times a second while slices change the window many more times.
    std::unique_ptr<PaintPacer> pacer_;
    bool running_ = false;
};
