/*
 * Carries out the entry and modification screens' reads and writes on a table. Each write opens a
 * transaction through audit::Writing or audit::serializable. It then reads the stored row, checks
 * it against what the clerk saw and against any valid receipt of a payment, writes, and appends
 * the matching trail entry before the commit, so row and trail are written in one transaction.
 * Look-ups are statements with every value bound as a parameter. chooseRow decides which row a
 * delete or modification acts on, and rewriteUnlessDuplicate refuses a change that would give a
 * row another row's identity.
 */
#include "records/entry.h"

#include "records/audit.h"
#include "engine/dberror.h"
#include "engine/dialect.h"
#include "records/receipts.h"
#include "engine/schema.h"

#include <QStringList>


namespace entry {


// Each key becomes "field=?" and its value is bound in the same order, so {姓名: 张三, 班级: 一} gives
// "select * from t where 姓名=? and 班级=?" with those two values.
Statement rowsWith(const QString &table, const db::FieldValues &keys)
{
    QStringList tests;
    Statement statement;
    for (const auto &[field, value] : keys) {
        tests << field + QStringLiteral("=?");
        statement.values << value;
    }
    statement.sql = QStringLiteral("select * from %1 where %2").arg(table, tests.join(QStringLiteral(" and ")));
    return statement;
}

bool exists(const QString &table, const db::FieldValues &keys)
{
    return db::exists(rowsWith(table, keys));
}

qint64 append(const QString &table, const db::FieldValues &values)
{
    // The insert and its trail entry share this transaction, and commit() is reached only after
    // both have succeeded; a DbError from either leaves it uncalled.
    audit::Writing transaction;
    const qint64 id = db::insertRow(table, values);
    audit::append(audit::added(table, values));
    transaction.commit();
    return id;
}

std::optional<qint64> appendNew(const QString &table, const db::FieldValues &keys, const db::FieldValues &values)
{
    std::optional<qint64> id;
    // The lambda's result tells audit::serializable whether a row was appended, and the trail
    // entry is added only for an appended row, within the same transaction.
    audit::serializable([&] {
        id = appendIfNew(table, keys, values);
        if (id)
            audit::append(audit::added(table, values));
        return id.has_value();
    });
    return id;
}

// Uses the caller's transaction, so the test and the insert see the same data; the test compares
// each key exactly, with no trimming.
std::optional<qint64> appendIfNew(const QString &table, const db::FieldValues &keys, const db::FieldValues &values)
{
    if (exists(table, keys))
        return std::nullopt;
    return db::insertRow(table, values);
}

namespace {

// Two nulls are equal and a null never equals a value; anything else is compared as text, so a
// stored integer 5 and a seen string "5" count as the same.
bool sameValue(const QVariant &stored, const QVariant &seen)
{
    if (stored.isNull() || seen.isNull())
        return stored.isNull() == seen.isNull();
    return stored.toString() == seen.toString();
}

// The stored row still holds what the clerk saw of it.
bool stillAsSeen(const QString &table, const QSqlRecord &stored, const QSqlRecord &seen)
{
    // Only the table's schema fields that `seen` contains are compared; a field absent from `seen`
    // (column -1) is not checked.
    for (const QString &field : schema::fieldsOf(table)) {
        const int column = seen.indexOf(field);
        if (column >= 0 && !sameValue(stored.value(field), seen.value(column)))
            return false;
    }
    return true;
}

// A payment's valid receipt printed what the payment held: a change of what it printed, or a
// delete (`values` nullopt), voids it when the clerk agreed to, and is refused otherwise.
bool receiptAllows(const QString &table, qint64 id, const QSqlRecord &stored,
                   const std::optional<db::FieldValues> &values, const Guard &guard)
{
    // Only the fees table has receipts, so every other table passes.
    if (table != schema::Fees)
        return true;
    // A delete always touches the receipt; a change touches it only when a printed field would get
    // a value that differs by sameValue.
    bool touches = !values;
    for (const auto &[field, value] : values.value_or(db::FieldValues())) {
        if (receipts::printedFields().contains(field) && !sameValue(stored.value(field), value))
            touches = true;
    }
    if (!touches)
        return true;
    const std::optional<QString> valid = receipts::validNumberOf(id);
    if (!valid)
        return true;
    // The clerk's agreement covers one receipt number only, so a receipt issued with another
    // number since then is refused.
    if (guard.voidReceipt != *valid)
        return false;
    // The receipt is voided here, before the caller writes, with a reason that tells a change from
    // a delete.
    receipts::voidIssued(id, values ? receipts::VoidedByChange : receipts::VoidedByDelete);
    return true;
}

// Checks the row with this id against `guard` in the open transaction; Done when it may be
// written (a receipt the clerk agreed to void is voided by then).
Rewritten checked(const QString &table, qint64 id, const QSqlRecord &stored,
                  const std::optional<db::FieldValues> &values, const Guard &guard)
{
    // The order matters: receiptAllows may void a receipt, so it runs only after the row is known
    // to exist and to be unchanged.
    if (stored.isEmpty())
        return Rewritten::Gone;
    if (!guard.seen.isEmpty() && !stillAsSeen(table, stored, guard.seen))
        return Rewritten::Changed;
    if (!receiptAllows(table, id, stored, values, guard))
        return Rewritten::ReceiptIssued;
    return Rewritten::Done;
}

} // namespace

// An empty guard checks no seen row and agrees to void no receipt, so changing a printed field of
// a payment with a valid receipt returns false.
bool update(const QString &table, qint64 id, const db::FieldValues &values)
{
    audit::Writing transaction;
    const QSqlRecord before = audit::rowOf(table, id);
    // Returning here skips commit(), so nothing is written and no trail entry is added.
    if (checked(table, id, before, values, {}) != Rewritten::Done)
        return false;
    db::updateRow(table, id, values);
    // A trail entry is appended only when audit::modified yields one for the old row and the new
    // values.
    if (const std::optional<audit::Entry> entry = audit::modified(table, before, values))
        audit::append(*entry);
    transaction.commit();
    return true;
}

bool remove(const QString &table, qint64 id)
{
    // Again an empty guard: any outcome but Done, a refused receipt included, becomes false.
    return removeChosen(table, id, {}) == Rewritten::Done;
}

Rewritten removeChosen(const QString &table, qint64 id, const Guard &guard)
{
    audit::Writing transaction;
    const QSqlRecord before = audit::rowOf(table, id);
    if (const Rewritten check = checked(table, id, before, std::nullopt, guard); check != Rewritten::Done)
        return check;
    db::deleteRow(table, id);
    audit::append(audit::deleted(table, before));
    transaction.commit();
    return Rewritten::Done;
}

QString storedRemark(const QString &typed)
{
    // Only a truly empty text becomes one blank; text made only of blanks is kept as typed.
    return typed.isEmpty() ? QStringLiteral(" ") : typed;
}

namespace {

// "select id, <fields> from <table> where " and the fields' list.
QString selectIdAnd(const QString &table, const QStringList &fields)
{
    // schema::IdField comes first, so column 0 of each row is the id, which chooseRow reads with
    // rows.value(0).
    return QStringLiteral("select %1 from %2 where ").arg((QStringList{schema::IdField} + fields).join(QLatin1Char(',')), table);
}

QStringList namesOf(const db::FieldValues &values)
{
    QStringList fields;
    for (const auto &value : values)
        fields << value.first;
    return fields;
}

// Compares trimmed text, so a stored "张三 " matches a typed " 张三"; an empty identity matches any
// row.
bool hasIdentity(const QSqlRecord &row, const db::FieldValues &identity)
{
    for (const auto &[field, typed] : identity) {
        if (row.value(field).toString().trimmed() != typed.toString().trimmed())
            return false;
    }
    return true;
}

} // namespace

RowChoice chooseRow(const RowKey &key, std::optional<qint64> clickedId)
{
    const QStringList identity = namesOf(key.identity);
    // A clicked row that lacks the identity is not refused: the look-up by key below decides
    // instead.
    if (clickedId) {
        const QList<QSqlRecord> clicked = db::records(
            Statement(selectIdAnd(key.table, identity) + QStringLiteral("%1 = ?").arg(schema::IdField), {*clickedId}));
        // Another clerk deleted the clicked row meanwhile: acting on another row of the same
        // key instead would change a record nobody chose.
        if (clicked.isEmpty())
            return {RowChoice::ClickedGone, 0};
        if (hasIdentity(clicked.first(), key.identity))
            return {RowChoice::Chosen, *clickedId};
    }
    // The rows of the key that may have the identity (each contains its value); which of them
    // has it, blanks trimmed on both sides, is decided here.
    Statement lookUp(selectIdAnd(key.table, identity) + key.field + QStringLiteral(" = ?"), {key.value});
    // Empty typed values add no condition. dialect::contains only narrows the rows in SQL, and
    // hasIdentity then makes the exact trimmed test.
    for (const auto &[field, typed] : key.identity) {
        const QString value = typed.toString().trimmed();
        if (!value.isEmpty())
            lookUp.append(QStringLiteral(" and ") + dialect::contains(field), {value});
    }
    QSqlQuery rows = db::run(lookUp);
    RowChoice choice;
    while (rows.next()) {
        if (!hasIdentity(rows.record(), key.identity))
            continue;
        // A second matching row ends the search as Several at once; with no match the choice stays
        // NoRow with id 0.
        if (choice.outcome == RowChoice::Chosen)
            return {RowChoice::Several, 0};
        choice = {RowChoice::Chosen, rows.value(0).toLongLong()};
    }
    // An error while stepping through the rows is thrown, so a failed query is not taken for
    // NoRow.
    if (rows.lastError().isValid())
        throw DbError(db::errorText(rows.lastError()));
    return choice;
}

namespace {

// updateUnlessDuplicate()'s test and write, in its transaction.
Rewritten rewriteUnlessDuplicate(const QString &table, qint64 id, const QStringList &identity,
                                 const db::FieldValues &values, const Guard &guard)
{
    const QSqlRecord row = audit::rowOf(table, id);
    if (row.isEmpty())
        return Rewritten::Gone;
    if (!guard.seen.isEmpty() && !stillAsSeen(table, row, guard.seen))
        return Rewritten::Changed;
    db::FieldValues before;
    db::FieldValues after;
    // For each identity field, `before` holds the stored value trimmed, and `after` holds the new
    // value trimmed, or the stored one when `values` leaves the field alone; stored "张三 " changed
    // to " 张三" gives "张三" on both sides, so there is no test.
    for (const QString &field : identity) {
        const QString stored = row.value(field).toString().trimmed();
        QString changed = stored;
        for (const auto &value : values) {
            if (value.first == field)
                changed = value.second.toString().trimmed();
        }
        before.append({field, stored});
        after.append({field, changed});
    }
    if (after != before) {
        Statement others = rowsWith(table, after);
        // The row itself is excluded, so it never counts as its own twin.
        others.append(QStringLiteral(" and %1 <> ?").arg(schema::IdField), {id});
        if (db::exists(others))
            return Rewritten::Duplicate;
    }
    // The receipt is checked after the duplicate test, so no receipt is voided for a change that
    // is then refused.
    if (!receiptAllows(table, id, row, values, guard))
        return Rewritten::ReceiptIssued;
    if (!values.isEmpty())
        db::updateRow(table, id, values);
    if (const std::optional<audit::Entry> entry = audit::modified(table, row, values))
        audit::append(*entry);
    return Rewritten::Done;
}

} // namespace

Rewritten updateUnlessDuplicate(const QString &table, qint64 id, const QStringList &identity,
                                const db::FieldValues &values, const Guard &guard)
{
    // `result` holds what the lambda last returned, and the lambda reports success only for Done.
    Rewritten result = Rewritten::Done;
    audit::serializable([&] {
        result = rewriteUnlessDuplicate(table, id, identity, values, guard);
        return result == Rewritten::Done;
    });
    return result;
}

} // namespace entry
