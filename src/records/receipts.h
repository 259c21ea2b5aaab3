#pragma once

#include "engine/statement.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <optional>

// The receipts given for payments (收据表), an accountable register: a number is given once,
// with the whole content it printed, in the transaction that records it; a reprint (补打) is
// drawn from that record alone. A payment has at most one valid receipt. Changing what it
// printed, or deleting the payment, voids it (作废, kept with when, by whom and why); the next
// print then gives a new number. Nothing is ever removed from the register.
namespace receipts {

inline const QString Valid = QStringLiteral("有效");
inline const QString Voided = QStringLiteral("作废");
// Why a receipt was voided.
inline const QString VoidedByChange = QStringLiteral("修改");
inline const QString VoidedByDelete = QStringLiteral("删除");
inline const QString VoidedByUpgrade = QStringLiteral("数据升级时发现");
inline const QString VoidedByRestore = QStringLiteral("数据恢复");

struct Receipt
{
    QString number; // the year it was given and its place in that year: 2026-000123
    qint64 paymentId = 0;
    QDateTime issued; // to the second
    QString issuedBy;
    // What it printed: the school's name (none: no school line), the payment's fields, and the
    // amounts as figures (7050.60), the amount paid also in capitals.
    QString school;
    QString grade;
    QString studentNumber;
    QString name;
    QString major;
    QString semester;
    QString date;
    QString due;
    QString paid;
    QString capitals;
    QString owed;
    QString status = Valid;
    QDateTime voidedAt;
    QString voidedBy;
    QString voidReason;
    // This printing: a reprint, when and by whom.
    bool reprint = false;
    QDateTime printedAt;
    QString printedBy;
};

// The number `sequence` of `year`: 2026-000123.
QString number(int year, int sequence);

// The payment's fields a receipt prints: a change of one voids its receipt.
const QStringList &printedFields();

// Why a payment's stored amounts cannot go on a receipt ("" when they can): the amount paid,
// the amount due and the amount owed must each be a sum of money, the amount paid not below
// zero.
QString problemOf(const QSqlRecord &payment);

// The receipt of the payment with the id `paymentId`, printed `now` by the current login: the
// valid one given before, as it printed then (a reprint); else a new one with the next number
// of `now`'s year and the payment's content, recorded. nullopt when the payment is gone
// (deleted from another PC). When its amounts are not sums, nothing is recorded and the
// receipt comes back without a number, `problem` saying why. Reading the payment, giving the
// number and recording it are one serialisable transaction, so that two PCs never give one
// number twice nor a payment two valid receipts. Every printing enters the trail. Needs the
// right to issue receipts (NotAllowed). Throws DbError.
std::optional<Receipt> forPayment(qint64 paymentId, const QDateTime &now, QString *problem = nullptr);
// The receipt with this number as it printed, valid or voided, reprinted `now` by the current
// login (recorded in the trail); nullopt when no such number was given. Needs the right to
// issue receipts. Throws DbError.
std::optional<Receipt> reprint(const QString &number, const QDateTime &now);

// Within a write's transaction: the number of the payment's valid receipt, if any.
std::optional<QString> validNumberOf(qint64 paymentId);
// Within a write's transaction: voids the payment's valid receipt, if any, by the current
// login for `reason`, with its entry in the trail.
void voidIssued(qint64 paymentId, const QString &reason);

// The register: every number given in `year` (0: every year) with status `status` ("": any),
// in order of the numbers, and whether its payment is still stored.
Statement registerRows(int year, const QString &status);
// The years of the numbers given, earliest first.
QList<int> registerYears();

// After the schema's step that made receipts keep their content (on `database`): the receipts
// given before it get the content of their payment as stored, and are voided when the payment
// is gone or the trail shows that its id was given to another payment since (reason
// VoidedByUpgrade).
void completeIssued(const QSqlDatabase &database);

// The register of `database` as it stands, for carrying over a restore.
QList<QSqlRecord> registerOf(const QSqlDatabase &database);
// Within the restore's transaction on `database` (the restored data, at the latest version):
// every number of `before` (the register before the restore) that the restored register lacks
// is carried into it, voided (reason VoidedByRestore, by the current login) unless its payment
// is stored as the receipt printed it and has no other valid receipt; a number voided before
// stays voided. No number is given twice afterwards. Returns how many numbers were carried.
int carryOver(const QList<QSqlRecord> &before, const QSqlDatabase &database);

} // namespace receipts
