#pragma once

#include <QDateTime>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <optional>

// The receipts printed for payments (收据表). A payment has one receipt: its number is given
// when it is first printed, and a reprint shows the same number.
namespace receipts {

struct Receipt
{
    QString number; // "" when the payment was not printable; else the year it was first printed and its place in that year: 2026-000123
    QDateTime firstPrinted;
    QString printedBy; // the user who first printed it
    bool reprint = false; // printed before
    QSqlRecord payment; // the payment's row as stored now
};

// The number `sequence` of `year`: 2026-000123.
QString number(int year, int sequence);

// The receipt of the payment with the id `paymentId`: the one recorded when it was first
// printed, else a new one with the next number of `now`'s year, recorded as printed now by
// the current login. nullopt when the payment is gone (deleted from another PC). Reading the
// payment, giving the number and recording it are one serialisable transaction, so that two
// PCs never give one number twice nor a payment two receipts. `printable`, when given, sees
// the payment's row first: when it says no, nothing is recorded and the receipt comes back
// without a number. Throws DbError.
std::optional<Receipt> forPayment(qint64 paymentId, const QDateTime &now,
                                  const std::function<bool(const QSqlRecord &)> &printable = {});

} // namespace receipts
