#pragma once

#include "ip_data/location_reader.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

class Desktop;
class QLabel;
class QPushButton;
class QSettings;
class QTreeWidget;

// 数据库…: the databases the IP windows ask, in the order they ask them (the person's own
// files first, the bundled one last, as the fallback), each with its format, build date and
// networks. Files are added (checked first), installed into the user's database folder as
// zorvelta ip --install-db does, removed and moved; every change is handed on at once.
class IpDatabaseDialog : public QDialog {
    Q_OBJECT
public:
    // userPaths: the person's files in order; bundled: the program's own file ("" if none).
    IpDatabaseDialog(Desktop& desktop, const QStringList& userPaths, const QString& bundled,
                     QWidget* parent = nullptr, QSettings* remembered = nullptr);

    const QStringList& userPaths() const { return paths_; }

signals:
    void databasesChanged(const QStringList& userPaths);

public slots:
    // Asks for a database file and puts it first (added), or installs a copy of it first.
    void addDatabase();
    void installDatabaseFile();
    void removeSelected();
    void moveUp();
    void moveDown();

private:
    QString askForDatabase(const QString& title);
    // The file's info, read once; false with *problem when it is not a database.
    bool infoOf(const QString& path, DatabaseInfo* info, QString* problem);
    void putFirst(const QString& path);
    void move(int by);
    void showList(int selectRow);
    void updateButtons();
    int selectedRow() const;
    void changed(int selectRow);

    Desktop& desktop_;
    QSettings* remembered_;
    QStringList paths_;
    QString bundled_;
    QHash<QString, DatabaseInfo> infos_;
    QHash<QString, QString> problems_;
    QTreeWidget* list_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* upButton_ = nullptr;
    QPushButton* downButton_ = nullptr;
};
