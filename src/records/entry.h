#pragma once

#include "engine/sql.h"

#include <functional>
#include <optional>

// What the entry and modification screens do to their tables: the look-ups behind the
// duplicate test and the choice of row, and the writes, each in one transaction.
namespace entry {

// "select * from <table> where <f1>=? and <f2>=? ..." with the key values bound.
Statement rowsWith(const QString &table, const db::FieldValues &keys);
// Duplicate test: true when a row has all these values (compared exactly as given).
bool exists(const QString &table, const db::FieldValues &keys);

// Each write is one transaction, and records its entry in the trail (records/audit) within it.
// Field names come from the program. Throw DbError.
qint64 append(const QString &table, const db::FieldValues &values);
// Appends `values` unless a row has all `keys` (the duplicate test): test and append are
// one serialisable transaction, so of two clerks adding the same row at the same moment
// one succeeds and the other finds the duplicate. nullopt when there is one.
std::optional<qint64> appendNew(const QString &table, const db::FieldValues &keys, const db::FieldValues &values);
// Within a transaction (audit::serializable; for many rows at once: an import): appends
// `values` unless a row has all `keys` (the duplicate test of appendNew). nullopt when one
// has. Records no entry of its own.
std::optional<qint64> appendIfNew(const QString &table, const db::FieldValues &keys, const db::FieldValues &values);
// What a change or delete of a row the clerk chose checks in its own transaction.
struct Guard
{
    // The row as the clerk chose it (read when it was clicked or looked up); the write goes
    // ahead only while the stored row still holds each of its fields. Empty: not checked.
    QSqlRecord seen = {};
    // The number of the valid receipt of a payment that the clerk agreed to void with this
    // change or delete ("": none).
    QString voidReceipt = {};
};

enum class Rewritten {
    Done,
    Gone, // the row is not stored (any more)
    Changed, // another PC changed the row since the clerk chose it; nothing written
    Duplicate, // the change would make the row another's twin; nothing written
    // The payment has a valid receipt that the change or delete would leave wrong, and the
    // clerk did not agree to void it (receipts::validNumberOf names it); nothing written.
    ReceiptIssued,
};

// False when the row is gone (or refused, as removeChosen says).
bool update(const QString &table, qint64 id, const db::FieldValues &values);
bool remove(const QString &table, qint64 id);
// Deletes the row with this id as `guard` allows: Done, Gone, Changed or ReceiptIssued. A
// payment's valid receipt the clerk agreed to void is voided with it.
Rewritten removeChosen(const QString &table, qint64 id, const Guard &guard);

// The remark field of the tables that have one. A remark box left empty is stored as one
// blank, so no appended row has an empty remark.
inline const QString RemarkField = QStringLiteral("备注");
QString storedRemark(const QString &typed);

// How a delete or modification finds the row the user chose.
struct RowKey
{
    QString table;
    QString field; // without a click, the row is looked up by this field
    QString value; // compared with the stored key as is (the screen trims where it should)
    // A delete's safeguard: the entry screen's duplicate key with what is typed. A row is
    // chosen only when each of these fields, blanks trimmed, equals its value trimmed. A
    // modification gives none: the clicked row is the user's choice whatever the boxes say.
    db::FieldValues identity = {};
};

struct RowChoice
{
    enum Outcome { Chosen, Several, NoRow, ClickedGone };
    Outcome outcome = NoRow;
    qint64 id = 0;
};

// The row the user chose: the clicked row (`clickedId`) when it has the identity; ClickedGone
// when the clicked row is gone (deleted from another PC); otherwise the only row whose key
// equals the look-up value and that has the identity. Throws DbError.
RowChoice chooseRow(const RowKey &key, std::optional<qint64> clickedId);

// Rewrites `values` of the row with this id (none: nothing to write), unless that gives the
// row the identity of another: the fields of `identity` (the entry screen's duplicate key)
// with their new values, each trimmed as that screen's test trims what is typed. The test
// runs only when the change alters the row's identity, so a row that shares it with another
// already can still be corrected. `guard` is checked first (Changed, ReceiptIssued). Test and
// write are one serialisable transaction (on a server a conflict throws DbConflict; nothing
// was written). Throws DbError.
Rewritten updateUnlessDuplicate(const QString &table, qint64 id, const QStringList &identity,
                                const db::FieldValues &values, const Guard &guard = {});

} // namespace entry
