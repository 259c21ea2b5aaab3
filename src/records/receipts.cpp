/*
 * Keeps the receipt register. forPayment and reprint run inside audit::serializable and look up a
 * payment's receipts through receiptsWhere. They either reprint a stored row via fromRow and
 * reprinted, or build a new receipt with contentOf, number it from lastSequence and store it
 * through rowOf. Voiding, whether from a write (voidIssued), the upgrade step (completeIssued) or
 * a restore (carryOver), sets the same four status fields, and no code here deletes a register
 * row. Helpers taking a QSqlDatabase use that connection and the others use db::connection();
 * times are cut to the second and stored as ISO text.
 */
#include "records/receipts.h"

#include "records/audit.h"
#include "engine/dberror.h"
#include "engine/dialect.h"
#include "records/login.h"
#include "records/money.h"
#include "engine/schema.h"
#include "records/settings.h"
#include "engine/sql.h"

#include <QHash>

#include <tuple>

namespace receipts {

namespace {

const QString &Number = schema::field::ReceiptNumber;
const QString &Payment = schema::field::PaymentId;
const QString &Issued = schema::field::Issued;
const QString &IssuedBy = schema::field::IssuedBy;
const QString &School = schema::field::School;
const QString &Capitals = schema::field::Capitals;
const QString &Status = schema::field::Status;
const QString &VoidedAt = schema::field::VoidedAt;
const QString &VoidedBy = schema::field::VoidedBy;
const QString &VoidReason = schema::field::VoidReason;
const QString &Due = schema::field::Due;
const QString &Paid = schema::field::Paid;
const QString &Owed = schema::field::Owed;

QDateTime toTheSecond(const QDateTime &moment)
{
    const QTime time = moment.time();
    return QDateTime(moment.date(), QTime(time.hour(), time.minute(), time.second()));
}

// Gives ISO text such as 2026-12-14T09:30:00; registerRows turns the T into a space for display.
QString stamp(const QDateTime &moment)
{
    return toTheSecond(moment).toString(Qt::ISODate);
}

QString currentUser()
{
    const Login *login = login::current();
    // Returns empty text rather than a null string when nobody is logged in, so rows and trail
    // entries get a plain empty name.
    return login ? login->userName : QStringLiteral("");
}

// Receipts are given by the clerks who enter payments.
void requireIssuer()
{
    const Login *login = login::current();
    if (!login || !login->isAdministrator())
        throw NotAllowed();
}

// The highest sequence given in `year`; 0 when none.
int lastSequence(int year)
{
    // The prefix plus % forms the LIKE pattern 2026-%, and mid later strips the prefix, so
    // 2026-000123 yields 123.
    const QString prefix = QStringLiteral("%1-").arg(year);
    // Longer numbers are later ones once a year passes 999999 receipts.
    QSqlQuery query = db::run(Statement(QStringLiteral("SELECT 收据编号 FROM %1 WHERE 收据编号 LIKE ? "
                                                       "ORDER BY length(收据编号) DESC, 收据编号 DESC LIMIT 1")
                                            .arg(schema::Receipts),
                                        {prefix + QLatin1Char('%')}));
    // No number in that year gives 0, so the year's first receipt gets sequence 1.
    return query.next() ? query.value(0).toString().mid(prefix.size()).toInt() : 0;
}

QString text(const QSqlRecord &row, const QString &field)
{
    return row.value(field).toString();
}

QString figuresOf(const QSqlRecord &payment, const QString &field)
{
    // Text that is not a sum prints as 0.00. forPayment refuses such payments before contentOf
    // runs, while completeIssued does not check.
    return money::figures(money::read(text(payment, field)).fen.value_or(0));
}

// What a receipt of `payment` prints, given by `by` at `issued`.
Receipt contentOf(const QSqlRecord &payment, qint64 paymentId, const QString &school, const QDateTime &issued,
                  const QString &by)
{
    Receipt receipt;
    receipt.paymentId = paymentId;
    receipt.issued = toTheSecond(issued);
    receipt.issuedBy = by;
    receipt.school = school;
    receipt.grade = text(payment, schema::field::Grade);
    receipt.studentNumber = text(payment, schema::field::Number);
    receipt.name = text(payment, schema::field::Name);
    receipt.major = text(payment, schema::field::Major);
    receipt.semester = text(payment, schema::field::Semester);
    receipt.date = text(payment, schema::field::Date);
    receipt.due = figuresOf(payment, Due);
    receipt.paid = figuresOf(payment, Paid);
    // The capitals come from the amount paid alone, read again from the payment's text.
    receipt.capitals = money::capitals(money::read(text(payment, Paid)).fen.value_or(0));
    receipt.owed = figuresOf(payment, Owed);
    return receipt;
}

// The register's row of `receipt`, in the table's field order.
db::FieldValues rowOf(const Receipt &receipt)
{
    // Positional: these values must follow schema::receiptTable().fields one for one. The second
    // entry is never written, because the payment id column takes receipt.paymentId as a number.
    const QStringList values = {receipt.number, QString(), stamp(receipt.issued), receipt.issuedBy, receipt.school,
                                receipt.grade, receipt.studentNumber, receipt.name, receipt.major, receipt.semester,
                                receipt.date, receipt.due, receipt.paid, receipt.capitals, receipt.owed,
                                receipt.status, receipt.voidedAt.isValid() ? stamp(receipt.voidedAt) : QString(),
                                receipt.voidedBy, receipt.voidReason};
    db::FieldValues row;
    const QStringList &fields = schema::receiptTable().fields;
    for (int i = 0; i < fields.size(); ++i) {
        // The payment id is stored as a number and every other field as text, with a null string
        // written as empty text.
        if (fields.at(i) == Payment)
            row.append({Payment, receipt.paymentId});
        else
            row.append({fields.at(i), values.at(i).isNull() ? QStringLiteral("") : values.at(i)});
    }
    return row;
}

// Reads the stored content as it is, without re-reading the amounts, so a reprint shows exactly
// what was stored; an empty or unreadable time gives an invalid QDateTime.
Receipt fromRow(const QSqlRecord &row)
{
    Receipt receipt;
    receipt.number = text(row, Number);
    receipt.paymentId = row.value(Payment).toLongLong();
    receipt.issued = QDateTime::fromString(text(row, Issued), Qt::ISODate);
    receipt.issuedBy = text(row, IssuedBy);
    receipt.school = text(row, School);
    receipt.grade = text(row, schema::field::Grade);
    receipt.studentNumber = text(row, schema::field::Number);
    receipt.name = text(row, schema::field::Name);
    receipt.major = text(row, schema::field::Major);
    receipt.semester = text(row, schema::field::Semester);
    receipt.date = text(row, schema::field::Date);
    receipt.due = text(row, Due);
    receipt.paid = text(row, Paid);
    receipt.capitals = text(row, Capitals);
    receipt.owed = text(row, Owed);
    receipt.status = text(row, Status);
    receipt.voidedAt = QDateTime::fromString(text(row, VoidedAt), Qt::ISODate);
    receipt.voidedBy = text(row, VoidedBy);
    receipt.voidReason = text(row, VoidReason);
    return receipt;
}

// A reprint of `receipt` now by the current login, in the trail.
Receipt reprinted(Receipt receipt, const QDateTime &now)
{
    // Only this copy changes: the register row is left untouched, and the printing is recorded
    // solely by the Reprinted trail entry below.
    receipt.reprint = true;
    receipt.printedAt = toTheSecond(now);
    receipt.printedBy = currentUser();
    // The three-string arg fills %1 to %3 with the field names and the number, and the following
    // arg fills %4 with the payment id.
    audit::append({audit::Reprinted, schema::Receipts,
                   QStringLiteral("%1：%2；%3：%4").arg(Number, receipt.number, Payment).arg(receipt.paymentId), {}, {}});
    return receipt;
}

QList<QSqlRecord> receiptsWhere(const QString &condition, const QVariantList &values,
                                const QSqlDatabase &database = db::connection())
{
    // `condition` is pasted into the SQL as text, so every caller passes a fixed string from this
    // file; only `values` are bound.
    return db::records(Statement(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(schema::Receipts, condition), values),
                       database);
}

// Voids the receipt `row` of `database` by `by` now for `reason`, with its entry.
void voidRow(const QSqlRecord &row, const QString &by, const QString &reason, const QSqlDatabase &database)
{
    // The void time comes from the clock at this call, not from any `now` a caller was given.
    const db::FieldValues change = {{Status, Voided},
                                    {VoidedAt, stamp(QDateTime::currentDateTime())},
                                    {VoidedBy, by},
                                    {VoidReason, reason}};
    db::updateRow(schema::Receipts, row.value(schema::IdField).toLongLong(), change, database);
    // When audit::modified yields an entry for the change, its action is relabelled as a voided
    // receipt and it is appended on the same `database`. Without an entry, nothing enters the
    // trail.
    if (std::optional<audit::Entry> entry = audit::modified(schema::Receipts, row, change)) {
        entry->action = audit::VoidedReceipt;
        audit::append(*entry, database);
    }
}

} // namespace

QString number(int year, int sequence)
{
    // Widths are minimums: (2026, 123) gives 2026-000123, while sequence 1000000 gives
    // 2026-1000000. That is why lastSequence and registerRows order by length before text.
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(sequence, 6, 10, QLatin1Char('0'));
}

namespace {

// The register's fields that hold what a receipt printed.
const QStringList &printedContent()
{
    // Computed once as the table's fields from School through Owed inclusive, so it relies on
    // School preceding Owed with every printed field between them. Number, payment id, issue and
    // status fields fall outside the slice.
    static const QStringList fields = [] {
        const QStringList &all = schema::receiptTable().fields;
        return all.mid(all.indexOf(School), all.indexOf(Owed) - all.indexOf(School) + 1);
    }();
    return fields;
}

} // namespace

const QStringList &printedFields()
{
    static const QStringList fields = {schema::field::Grade, schema::field::Number, schema::field::Name, schema::field::Major,
                                       schema::field::Semester, Due, Paid, Owed};
    return fields;
}

QString problemOf(const QSqlRecord &payment)
{
    // Checks paid, due and owed in that order and returns only the first problem, prefixed with
    // the field's name. Only paid is refused below zero: -3.00 paid fails, while -3.00 owed
    // passes.
    for (const QString &field : {Paid, Due, Owed}) {
        const money::Amount amount = money::read(text(payment, field));
        if (!amount.fen)
            return QStringLiteral("%1：%2").arg(field, amount.problem);
        if (field == Paid && *amount.fen < 0)
            return QStringLiteral("%1：收据上的交费金额不能为负数").arg(field);
    }
    return {};
}

std::optional<Receipt> forPayment(qint64 paymentId, const QDateTime &now, QString *problem)
{
    Receipt receipt;
    QString refusal;
    const bool found = audit::serializable([&] {
        requireIssuer();
        // Each run of the lambda first clears its results, so nothing from an earlier run carries
        // over.
        receipt = Receipt();
        refusal.clear();
        const QSqlRecord payment = audit::rowOf(schema::Fees, paymentId);
        // A missing payment returns false with no refusal, which becomes nullopt below.
        if (payment.isEmpty())
            return false;
        const QList<QSqlRecord> valid = receiptsWhere(QStringLiteral("交费编号 = ? AND 状态 = ?"), {paymentId, Valid});
        // An existing valid receipt is reprinted from its stored row even if the payment changed
        // since; amounts are only checked before giving a new number.
        if (!valid.isEmpty()) {
            receipt = reprinted(fromRow(valid.first()), now);
            return true;
        }
        refusal = problemOf(payment);
        if (!refusal.isEmpty())
            return false;
        receipt = contentOf(payment, paymentId, settings::value(settings::SchoolName), now, currentUser());
        // The next number is read in the same transaction that inserts it, so after 2026-000123
        // comes 2026-000124.
        receipt.number = number(now.date().year(), lastSequence(now.date().year()) + 1);
        // A first printing is its own issue: printed at and by equal issued at and by, and reprint
        // stays false.
        receipt.printedAt = receipt.issued;
        receipt.printedBy = receipt.issuedBy;
        const db::FieldValues row = rowOf(receipt);
        db::insertRow(schema::Receipts, row);
        audit::append(audit::added(schema::Receipts, row));
        return true;
    });
    if (problem)
        *problem = refusal;
    // A refusal takes precedence over `found`: the caller gets a Receipt without a number and
    // `problem` says why. Otherwise a false from the lambda means the payment was gone.
    if (!refusal.isEmpty())
        return Receipt();
    return found ? std::optional<Receipt>(receipt) : std::nullopt;
}

std::optional<Receipt> reprint(const QString &number, const QDateTime &now)
{
    std::optional<Receipt> receipt;
    audit::serializable([&] {
        requireIssuer();
        // The lookup ignores status, so a voided number is reprinted too and still shows as
        // voided.
        const QList<QSqlRecord> rows = receiptsWhere(QStringLiteral("收据编号 = ?"), {number});
        receipt = rows.isEmpty() ? std::nullopt : std::optional<Receipt>(reprinted(fromRow(rows.first()), now));
        return receipt.has_value();
    });
    return receipt;
}

std::optional<QString> validNumberOf(qint64 paymentId)
{
    // Uses the default connection, which is why it is meant to run inside a write's transaction.
    const QList<QSqlRecord> valid = receiptsWhere(QStringLiteral("交费编号 = ? AND 状态 = ?"), {paymentId, Valid});
    return valid.isEmpty() ? std::nullopt : std::optional<QString>(text(valid.first(), Number));
}

void voidIssued(qint64 paymentId, const QString &reason)
{
    // Voids each valid row found, not only the first.
    for (const QSqlRecord &row : receiptsWhere(QStringLiteral("交费编号 = ? AND 状态 = ?"), {paymentId, Valid}))
        voidRow(row, currentUser(), reason, db::connection());
}

Statement registerRows(int year, const QString &status)
{
    // Times as a clerk reads them: 2026-12-14 09:30:00.
    Statement statement(QStringLiteral("SELECT r.id, r.收据编号, r.状态, r.年级, r.学号, r.姓名, r.实际交费, r.打印人, "
                                       "replace(r.打印时间, 'T', ' ') AS 打印时间, r.作废人, "
                                       "replace(r.作废时间, 'T', ' ') AS 作废时间, r.作废原因, "
                                       "CASE WHEN EXISTS (SELECT 1 FROM %1 f WHERE f.id = r.交费编号) "
                                       "THEN '存在' ELSE '已删除' END AS 交费记录 FROM %2 r WHERE 1 = 1")
                            .arg(schema::Fees, schema::Receipts));
    // WHERE 1 = 1 lets every filter begin with AND; for year 2026 the added pattern is 2026-%.
    if (year > 0)
        statement.append(QStringLiteral(" AND r.收据编号 LIKE ?"), {QStringLiteral("%1-%").arg(year)});
    if (!status.isEmpty())
        statement.append(QStringLiteral(" AND r.状态 = ?"), {status});
    // In the order the numbers were given: by year, then by length (past 999999), then as text.
    statement.append(QStringLiteral(" ORDER BY substr(r.收据编号, 1, 4), length(r.收据编号), r.收据编号"));
    return statement;
}

QList<int> registerYears()
{
    QList<int> years;
    for (const QSqlRecord &row : db::records(Statement(
             QStringLiteral("SELECT DISTINCT substr(收据编号, 1, 4) FROM %1 ORDER BY 1").arg(schema::Receipts)))) {
        // The first four characters of a number are its year; a prefix that does not parse as a
        // number is skipped.
        bool ok = false;
        const int year = row.value(0).toString().toInt(&ok);
        if (ok)
            years << year;
    }
    return years;
}

namespace {

// The trail of `database` holds, after `since`, a payment's delete, and then an addition of a
// payment with the key of `payment`: the payment stored under the receipt's id is another one.
class ReusedIds
{
public:
    explicit ReusedIds(const QSqlDatabase &database) : m_database(database)
    {
        // Walks the trail once, in id order. Each payment delete pushes its time, and each
        // addition that follows any delete is stored under its key with the latest delete before
        // it. A later addition of the same key replaces the earlier pair, and additions before any
        // delete are ignored.
        for (const QSqlRecord &row :
             db::records(Statement(QStringLiteral("SELECT 时间, 操作, 关键字 FROM %1 WHERE 表名 = ? AND 操作 IN (?, ?) ORDER BY id")
                                       .arg(schema::AuditLog),
                                   {schema::Fees, audit::Deleted, audit::Added}),
                         database)) {
            const QDateTime when = QDateTime::fromString(text(row, QStringLiteral("时间")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (text(row, QStringLiteral("操作")) == audit::Deleted) {
                m_deletes << when;
            } else if (!m_deletes.isEmpty()) {
                // The latest addition after a delete, by key.
                m_addedAfterDelete.insert(text(row, QStringLiteral("关键字")), {m_deletes.last(), when});
            }
        }
    }
    // True only when the key was added again after a delete and both that delete and that addition
    // are at or after the issue time. For example, issued 09:30:00, a delete at 10:00:00 and an
    // addition of the same key at 10:05:00 make it reused.
    bool reused(const QDateTime &issued, const QSqlRecord &payment) const
    {
        const auto found = m_addedAfterDelete.constFind(audit::keyOf(schema::Fees, payment));
        return found != m_addedAfterDelete.cend() && found->first >= issued && found->second >= issued;
    }

private:
    QSqlDatabase m_database;
    QList<QDateTime> m_deletes;
    QHash<QString, QPair<QDateTime, QDateTime>> m_addedAfterDelete; // key: the delete before, the addition
};

} // namespace

void completeIssued(const QSqlDatabase &database)
{
    // A receipt given since always has its amount paid.
    const QList<QSqlRecord> issued = db::records(
        Statement(QStringLiteral("SELECT * FROM %1 WHERE 实际交费 = '' ORDER BY %2").arg(schema::Receipts, schema::IdField)),
        database);
    // With nothing to complete, it returns before reading the settings or the trail.
    if (issued.isEmpty())
        return;
    QString school;
    // The school name is read from `database` itself, because settings::value queries the default
    // connection.
    const QList<QSqlRecord> setting = db::records(
        Statement(QStringLiteral("SELECT 内容 FROM %1 WHERE 项目 = ?").arg(schema::Settings), {settings::SchoolName}),
        database);
    if (!setting.isEmpty())
        school = text(setting.first(), QStringLiteral("内容"));
    // Built once for the whole loop, so the trail is scanned only once.
    const ReusedIds reusedIds(database);
    for (const QSqlRecord &row : issued) {
        const qint64 paymentId = row.value(Payment).toLongLong();
        const QList<QSqlRecord> payments = db::records(
            Statement(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(schema::Fees, schema::IdField), {paymentId}),
            database);
        const QDateTime when = QDateTime::fromString(text(row, Issued), Qt::ISODate);
        // What it printed was not kept: the payment as stored now is the best knowledge.
        if (!payments.isEmpty()) {
            db::FieldValues content;
            // Only printed fields are written. The empty issuer passed here is dropped along with
            // the number, status and issue fields, which keep their stored values.
            for (const auto &value : rowOf(contentOf(payments.first(), paymentId, school, when, QString()))) {
                if (printedContent().contains(value.first))
                    content << value;
            }
            db::updateRow(schema::Receipts, row.value(schema::IdField).toLongLong(), content, database);
        }
        // A payment that still exists but whose id the trail shows as reused still gets its
        // content written first, then is voided with an empty voider.
        if (payments.isEmpty() || reusedIds.reused(when, payments.first()))
            voidRow(row, QStringLiteral(""), VoidedByUpgrade, database);
    }
}

namespace {

QSqlRecord paymentOn(const QSqlDatabase &database, qint64 id)
{
    const QList<QSqlRecord> rows = db::records(
        Statement(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(schema::Fees, schema::IdField), {id}), database);
    // A missing payment gives an empty record, which stillPrintsAs tests with isEmpty.
    return rows.isEmpty() ? QSqlRecord() : rows.first();
}

// A receipt carried over a restore stays valid only while the restored payment is the one it
// printed, as it printed it, and has no other valid receipt.
bool stillPrintsAs(const Receipt &receipt, const QSqlDatabase &database)
{
    const QSqlRecord payment = paymentOn(database, receipt.paymentId);
    // Returns false when the payment is gone, its amounts cannot print, or the restored data
    // already holds a valid receipt for it.
    if (payment.isEmpty() || !problemOf(payment).isEmpty()
        || !receiptsWhere(QStringLiteral("交费编号 = ? AND 状态 = ?"), {receipt.paymentId, Valid}, database).isEmpty())
        return false;
    // Rebuilt with the receipt's own school, time and issuer, then compared on printed fields as
    // figures. A payment storing 7050.6 renders 7050.60 and so matches a receipt that printed
    // 7050.60.
    const Receipt now = contentOf(payment, receipt.paymentId, receipt.school, receipt.issued, receipt.issuedBy);
    return std::tie(now.grade, now.studentNumber, now.name, now.major, now.semester, now.due, now.paid, now.owed)
           == std::tie(receipt.grade, receipt.studentNumber, receipt.name, receipt.major, receipt.semester, receipt.due,
                       receipt.paid, receipt.owed);
}

} // namespace

QList<QSqlRecord> registerOf(const QSqlDatabase &database)
{
    return db::records(Statement(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(schema::Receipts, schema::IdField)),
                       database);
}

int carryOver(const QList<QSqlRecord> &before, const QSqlDatabase &database)
{
    int carried = 0;
    // Rows go in `before`'s order, and each insert is visible to later checks: once one receipt of
    // a payment is carried over valid, stillPrintsAs refuses any later one of that payment.
    for (const QSqlRecord &row : before) {
        Receipt receipt = fromRow(row);
        const QList<QSqlRecord> restored = receiptsWhere(QStringLiteral("收据编号 = ?"), {receipt.number}, database);
        if (!restored.isEmpty()) {
            // Voided since the copy was taken: it stays voided.
            if (receipt.status == Voided && text(restored.first(), Status) == Valid) {
                db::updateRow(schema::Receipts, restored.first().value(schema::IdField).toLongLong(),
                              {{Status, Voided}, {VoidedAt, stamp(receipt.voidedAt)}, {VoidedBy, receipt.voidedBy},
                               {VoidReason, receipt.voidReason}},
                              database);
                ++carried;
            }
            continue;
        }
        // A missing number is inserted with its stored content. A valid one that no longer prints
        // as stored is voided now by the current login, while one already voided is inserted
        // unchanged.
        if (receipt.status == Valid && !stillPrintsAs(receipt, database)) {
            receipt.status = Voided;
            receipt.voidedAt = QDateTime::currentDateTime();
            receipt.voidedBy = currentUser();
            receipt.voidReason = VoidedByRestore;
        }
        db::insertRow(schema::Receipts, rowOf(receipt), database);
        ++carried;
    }
    return carried;
}

} // namespace receipts
