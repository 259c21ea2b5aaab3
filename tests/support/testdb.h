#pragma once

#include "engine/server.h"
#include "engine/sql.h"
#include "engine/database.h"

#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A fresh database, open as the program's connection while the fixture lives: a file in a
// temporary folder, or, when MORVANE_TEST_SERVER names a PostgreSQL server (scripts/with-server),
// an emptied database of this test process's own on that server.
class TestDb
{
public:
    TestDb();
    ~TestDb();

    // True when the suite runs against a server.
    static bool onServer();
    // The test process's database on the server (nullopt on files); each call empties it.
    static std::optional<server::Address> emptiedServerDatabase();
    // The server's maintenance database, as MORVANE_TEST_SERVER names it.
    static server::Address maintenanceDatabase();
    // Runs statements on a connection of their own to `address` (as the server's keeper would);
    // the rows of the last one, each value as text.
    static QList<QStringList> administer(const server::Address &address, const QStringList &sql);

    // Opens the fixture's database again after a db::close().
    void reopen();
    // The database file; empty on a server.
    QString path() const { return m_path; }
    // The file this PC's witnesses of the trail are kept in while the fixture lives (records/witness).
    QString witnessFile() const { return m_dir.filePath(QStringLiteral("见证/操作记录见证.json")); }
    // How rows() gives a NULL, and insertRow() takes a field without a value.
    static inline const QString Null = QStringLiteral("<NULL>");

    // Appends a row straight into a table (no screen involved); returns its id.
    qint64 insert(const QString &table, const db::FieldValues &values);
    // The same from texts in the table's field order: Null gives the field no value, a field
    // beyond the texts gets "".
    qint64 insertRow(const QString &table, const QStringList &texts);
    qint64 addAccount(const QString &name, const QString &plainPassword, const QString &role);
    // Every row of a statement, each value as text ("<NULL>" for NULL).
    QList<QStringList> rows(const QString &sql, const QVariantList &values = {}) const;
    // `rows` (as rows() gives them, in the order of `fields`) with each "row:field=text" of
    // `edits` applied; a row number counts from 0.
    static QList<QStringList> edited(QList<QStringList> rows, const QStringList &fields, const QStringList &edits);
    // Of every row of a statement, the values of `columns` joined by `separator`.
    QStringList keys(const QString &sql, const QList<int> &columns = {0, 1}, QChar separator = u'|') const;
    int count(const QString &table) const;
    // The database's tables in the order they were made, and a table's columns in order.
    QStringList tables() const;
    QStringList columnsOf(const QString &table) const;
    // The engine's own check of the stored data passes (a server keeps its own).
    bool intact() const;
    // A second connection to the same database, as another PC or program would hold it;
    // open, under `name` (remove it with QSqlDatabase::removeDatabase when done).
    QSqlDatabase otherConnection(const QString &name) const;
    // Runs `sql` on the database through a connection of its own, as someone with sqlite3 would
    // (on a server as its owner, who can lift the triggers that keep the trail from changing).
    void tamper(const QStringList &sql) const;
    // The trail's chain made anew from entry `from` on, as a short script would (the chain's
    // layout needs no secret): the statements that store it.
    QStringList rechained(qint64 from) const;
    // From now on the engine refuses to add a row to `table` whose `field` holds `value`
    // (every row when `field` is empty), as it would refuse on a fault.
    static void refuseInserts(const QString &table, const QString &field = {}, const QString &value = {});
    // The engine refuses every write from now on (or again accepts them).
    static void setReadOnly(bool readOnly);

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::optional<server::Address> m_server;
};

// For tests of what only a server has.
#define SKIP_UNLESS_ON_SERVER()                                                                               \
    do {                                                                                                     \
        if (!TestDb::onServer())                                                                             \
            QSKIP("needs a server (scripts/with-server)");                                                  \
    } while (false)

// For tests of what only a database file has (its folder, its bytes, its locks).
#define SKIP_ON_SERVER()                                                                                     \
    do {                                                                                                     \
        if (TestDb::onServer())                                                                              \
            QSKIP("a database file's own behaviour");                                                       \
    } while (false)
