#pragma once

#include "data/login.h"
#include "data/sql.h"

#include <QDate>

#include <optional>

// The trail of who changed what, when (the table 操作记录): one entry per write, stored in the
// write's own transaction, so that no change is kept without its entry and a write refused
// leaves none. Each entry's hash covers its content and the hash of the entry before (a
// chain), so that an entry altered, removed or put in afterwards shows. It never holds a
// password or a password's hash.
namespace audit {

// What an entry says was done.
inline const QString Added = QStringLiteral("增加");
inline const QString Modified = QStringLiteral("修改");
inline const QString Deleted = QStringLiteral("删除");
inline const QString LoggedIn = QStringLiteral("登录");
inline const QString LoginFailed = QStringLiteral("登录失败");
inline const QString PasswordChanged = QStringLiteral("修改密码");
inline const QString BackedUp = QStringLiteral("数据备份");
inline const QString Restored = QStringLiteral("数据恢复");
inline const QString OldDataImported = QStringLiteral("导入旧数据");
inline const QString SheetImported = QStringLiteral("导入表格");
inline const QString CopiedToServer = QStringLiteral("复制到服务器");
inline const QString Reprinted = QStringLiteral("补打");
inline const QString VoidedReceipt = QStringLiteral("作废");

struct Entry
{
    QString action;
    QString table;
    QString key;    // the row's identifying fields, or what the action was about
    QString before; // "字段：值" lines
    QString after;
    // Who did it, when that is not the current login (a name typed in the login window).
    std::optional<Login> by = std::nullopt;
};

// A transaction whose writes enter the trail. On a file it holds the write lock from its
// start; on a server it first waits for any other clerk's transaction that writes to the
// trail, before its first read, so that entries are appended one after the other in one
// chain. Rolls back unless committed, as db::Transaction.
class Writing
{
public:
    explicit Writing(db::Transaction::Isolation isolation = db::Transaction::Ordinary,
                     const QSqlDatabase &database = db::connection());
    ~Writing();
    Writing(const Writing &) = delete;
    Writing &operator=(const Writing &) = delete;
    void commit() { m_transaction.commit(); }

private:
    friend void append(const Entry &entry, const QSqlDatabase &database);
    db::Transaction m_transaction;
    QString m_connection;
    Writing *m_outer;
};

// Appends `entry` to the trail within the Writing transaction open on `database` (on a server it
// is sent with the transaction's COMMIT, and a refusal of it is the commit's). Throws DbError.
void append(const Entry &entry, const QSqlDatabase &database = db::connection());
// Appends `entry` in a transaction of its own. Throws DbError.
void appendAlone(const Entry &entry);

// The row `id` of `table` as stored, read before a change for its entry; empty when gone.
QSqlRecord rowOf(const QString &table, qint64 id);
// The entries of a row appended with `values`, of a row changed from `before` by `values`
// (nullopt when no value changes), and of a row deleted that held `before`.
Entry added(const QString &table, const db::FieldValues &values);
std::optional<Entry> modified(const QString &table, const QSqlRecord &before, const db::FieldValues &values);
Entry deleted(const QString &table, const QSqlRecord &before);
// The key an entry about the row `row` of `table` names.
QString keyOf(const QString &table, const QSqlRecord &row);

// What a walk along the chain found: how many entries, and the 序号 of the first entry that
// was altered, removed or put in out of order (none when every entry is intact).
struct Verdict
{
    qint64 entries = 0;
    std::optional<qint64> firstBroken;

    // The answer the user reads.
    QString text() const;
};
Verdict check(const QSqlDatabase &database = db::connection());

// What a reader of the trail looks for; an empty part (a null day, an empty text) looks for
// anything. The days include both ends.
struct Filter
{
    QDate from;
    QDate to;
    QString user; // the login's name, exactly
    QString table;
    QString action;
    QString key; // found anywhere in the entry's key
};
// The entries that match `filter`, newest first, every value typed bound to a '?'.
Statement entries(const Filter &filter);

// For the benchmark's comparison only: while off, writes make and store no entries.
void setRecording(bool on);

} // namespace audit
