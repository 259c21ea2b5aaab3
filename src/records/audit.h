#pragma once

#include "records/login.h"
#include "engine/sql.h"

#include <QDate>
#include <QHash>

#include <functional>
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
// A password an older file kept in clear (or hashed more weakly) stored as this program keeps
// passwords, at its owner's login.
inline const QString PasswordRehashed = QStringLiteral("密码加密保存");
// An administrator accepted the trail as it is, after this PC's witness of it did not match.
inline const QString TrailAccepted = QStringLiteral("确认操作记录");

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
    // How long the transaction waits for another clerk's write that holds the trail.
    enum Wait {
        AsAnyWrite, // as long as any write waits for another's (db::WaitForOthersMs)
        AsALogin,   // LoginWaitMs: a login is recorded or refused, never let through unrecorded
    };
    explicit Writing(db::Transaction::Isolation isolation = db::Transaction::Ordinary,
                     const QSqlDatabase &database = db::connection(), Wait wait = AsAnyWrite);
    ~Writing();
    Writing(const Writing &) = delete;
    Writing &operator=(const Writing &) = delete;
    void commit() { m_transaction.commit(); }

private:
    friend void append(const Entry &entry, const QSqlDatabase &database);
    // Keeps a file's longer wait while the transaction begins, then the usual one again.
    struct FileWait
    {
        FileWait(const QSqlDatabase &database, Wait wait);
        ~FileWait();
        sqlite3 *m_file = nullptr;
    };
    FileWait m_wait;
    db::Transaction m_transaction;
    QString m_connection;
    Writing *m_outer;
};

// How long a login's entry waits for the trail that other clerks' writes hold (a long import).
constexpr int LoginWaitMs = 60000;

// Runs `work` in one Writing transaction (serialisable unless told otherwise), committed when
// it returns true and rolled back when it returns false. When another connection wrote what it
// read meanwhile (a server's conflict), it is begun again from the start after a short wait of
// its own chance, so that clerks who met do not meet again; a conflict that lasts five seconds
// is told (DbConflict). The wait never freezes a window: on the program's own thread it goes
// on painting, though it takes no input. Returns what `work` returned.
bool serializable(const std::function<bool()> &work,
                  db::Transaction::Isolation isolation = db::Transaction::Serializable);

// Appends `entry` to the trail within the Writing transaction open on `database` (on a server it
// is sent with the transaction's COMMIT, and a refusal of it is the commit's). Throws DbError.
void append(const Entry &entry, const QSqlDatabase &database = db::connection());
// Appends `entry` in a transaction of its own. Throws DbError.
void appendAlone(const Entry &entry, Writing::Wait wait = Writing::AsAnyWrite);

// The row `id` of `table` as stored, read before a change for its entry; empty when gone.
QSqlRecord rowOf(const QString &table, qint64 id);
// The entries of a row appended with `values`, of a row changed from `before` by `values`
// (nullopt when no value changes), and of a row deleted that held `before`.
Entry added(const QString &table, const db::FieldValues &values);
std::optional<Entry> modified(const QString &table, const QSqlRecord &before, const db::FieldValues &values);
Entry deleted(const QString &table, const QSqlRecord &before);
// The key an entry about the row `row` of `table` names.
QString keyOf(const QString &table, const QSqlRecord &row);
// "字段：值；…" of the key fields (schema::keyFieldsOf) among `values`: how entries name a row.
QString keyOf(const QString &table, const db::FieldValues &values);

// An entry's place in the chain, as a witness or a confirmation slip keeps it: its 序号 and
// its hash (校验值, hex).
struct Mark
{
    qint64 number = 0;
    QString hash;

    bool operator==(const Mark &) const = default;
};
// The newest entry as stored (nullopt: the trail is empty). Throws DbError.
std::optional<Mark> newest(const QSqlDatabase &database = db::connection());

// What a walk along the chain found: how many entries, and the 序号 of the first entry that
// was altered, removed or put in out of order (none when every entry is intact).
struct Verdict
{
    qint64 entries = 0;
    std::optional<qint64> firstBroken;
    // The walk was given up (the user pressed 取消): nothing is known.
    bool cancelled = false;
    // The last entry of the intact part of the chain.
    std::optional<Mark> last;
    // The stored hashes of the entries asked for (check()'s `wanted`) within the intact part.
    QHash<qint64, QString> hashes;

    // The answer the user reads.
    QString text() const;
};
// Told how many of how many entries the walk has read; false: give up.
using CheckProgress = std::function<bool(qint64 done, qint64 total)>;
// Walks the whole chain in the order the entries were appended, every row whatever its key.
// Throws DbError.
Verdict check(const QSqlDatabase &database = db::connection(), const QList<qint64> &wanted = {},
              const CheckProgress &progress = {});
// The walk from the entry numbered `from.number` on: hashes holds that entry's stored hash (none:
// it is gone); when it is `from.hash`, the later entries are walked as check() walks them, and
// entries counts them. For one moment's trail run it in a transaction of the caller's. Throws
// DbError.
Verdict checkFrom(const Mark &from, const QSqlDatabase &database = db::connection());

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

} // namespace audit
