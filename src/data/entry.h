#pragma once

#include "data/sql.h"

#include <functional>
#include <optional>

// What the entry and modification screens do to their tables: the look-ups behind the
// duplicate test and the choice of row, and the writes, each in one transaction.
namespace entry {

// "select * from <table> where <f1>=? and <f2>=? ..." with the key values bound.
Statement rowsWith(const QString &table, const db::FieldValues &keys);
// Duplicate test: true when a row has all these values (compared exactly as given).
bool exists(const QString &table, const db::FieldValues &keys);

// Each write is one transaction. Field names come from the program. Throw DbError.
qint64 append(const QString &table, const db::FieldValues &values);
// Appends `values` unless a row has all `keys` (the duplicate test): test and append are
// one serialisable transaction, so of two clerks adding the same row at the same moment
// one succeeds and the other finds the duplicate. nullopt when there is one.
std::optional<qint64> appendNew(const QString &table, const db::FieldValues &keys, const db::FieldValues &values);
// For many rows at once (an import): runs `work` in one serialisable transaction, committed
// when `work` returns true and rolled back when it returns false; begun again from the
// start when another connection wrote what it read meanwhile (a server's conflict).
// Returns what `work` returned.
bool serializable(const std::function<bool()> &work);
// Within such a transaction: appends `values` unless a row has all `keys` (the duplicate
// test of appendNew). nullopt when one has.
std::optional<qint64> appendIfNew(const QString &table, const db::FieldValues &keys, const db::FieldValues &values);
// False when the row is gone.
bool update(const QString &table, qint64 id, const db::FieldValues &values);
bool remove(const QString &table, qint64 id);

// A remark box left empty is stored as one blank, so no appended row has an empty remark.
QString storedRemark(const QString &typed);

// The key a delete or modification looks its row up by.
struct RowKey
{
    QString table;
    QString field;
    QString value; // compared with the stored key as is (the screen trims where it should)
    QString typed; // the key box's text, to recognise the row the user clicked
};

struct RowChoice
{
    enum Outcome { Chosen, Several, NoRow };
    Outcome outcome = NoRow;
    qint64 id = 0;
};

// The row the user chose: the clicked row (`clickedId`) while its stored key still equals
// the typed key or the look-up value; NoRow when the clicked row is gone (deleted from
// another PC); otherwise the only row whose key equals the look-up value. Throws DbError.
RowChoice chooseRow(const RowKey &key, std::optional<qint64> clickedId);

} // namespace entry
