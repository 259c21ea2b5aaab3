/*
 * Gives each payment one receipt number of the form year-sequence and records who first printed it
 * and when. forPayment does its reading, numbering and inserting inside entry::serializable, with
 * lastSequence finding the year's highest number so the next one is one above it. The lambda
 * clears receipt and refused at its start so nothing from an earlier run of it carries over. The
 * outer result tells three cases apart: an existing or new receipt, a refused payment, and a
 * payment that is gone.
 */
#include "data/receipts.h"

#include "data/audit.h"
#include "data/entry.h"
#include "data/login.h"
#include "data/schema.h"
#include "data/sql.h"

namespace receipts {

namespace {

// The highest sequence given in `year`; 0 when none.
int lastSequence(int year)
{
    // For 2026 the prefix is "2026-", matched by LIKE "2026-%".
    const QString prefix = QStringLiteral("%1-").arg(year);
    // Longer numbers are later ones once a year passes 999999 receipts.
    QSqlQuery query = db::run(Statement(QStringLiteral("SELECT 收据编号 FROM %1 WHERE 收据编号 LIKE ? "
                                                       "ORDER BY length(收据编号) DESC, 收据编号 DESC LIMIT 1")
                                            .arg(schema::Receipts),
                                        {prefix + QLatin1Char('%')}));
    // "2026-000123" minus the prefix gives "000123", which becomes 123.
    return query.next() ? query.value(0).toString().mid(prefix.size()).toInt() : 0;
}

} // namespace

QString number(int year, int sequence)
{
    // Widths are minimums: number(2026, 123) gives "2026-000123", and 1234567 would give seven
    // digits.
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(sequence, 6, 10, QLatin1Char('0'));
}

std::optional<Receipt> forPayment(qint64 paymentId, const QDateTime &now,
                                  const std::function<bool(const QSqlRecord &)> &printable)
{
    Receipt receipt;
    bool refused = false;
    const bool found = entry::serializable([&] {
        receipt = Receipt();
        refused = false;
        const QList<QSqlRecord> payment =
            db::records(Statement(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(schema::Fees), {paymentId}));
        if (payment.isEmpty())
            return false;
        receipt.payment = payment.first();
        // An empty function is skipped, so every existing payment counts as printable.
        if (printable && !printable(receipt.payment)) {
            refused = true;
            return false;
        }
        const QList<QSqlRecord> printed = db::records(
            Statement(QStringLiteral("SELECT 收据编号, 打印时间, 打印人 FROM %1 WHERE 交费编号 = ?").arg(schema::Receipts),
                      {paymentId}));
        if (!printed.isEmpty()) {
            receipt.number = printed.first().value(0).toString();
            receipt.firstPrinted = QDateTime::fromString(printed.first().value(1).toString(), Qt::ISODate);
            receipt.printedBy = printed.first().value(2).toString();
            receipt.reprint = true;
            return true;
        }
        const Login *login = login::current();
        receipt.number = number(now.date().year(), lastSequence(now.date().year()) + 1);
        // Milliseconds are dropped so the returned time equals the ISO text stored below.
        receipt.firstPrinted = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
        // With no login the printer is recorded as an empty name.
        receipt.printedBy = login ? login->userName : QStringLiteral("");
        const db::FieldValues row = {{QStringLiteral("收据编号"), receipt.number},
                                     {QStringLiteral("交费编号"), paymentId},
                                     {QStringLiteral("打印时间"), receipt.firstPrinted.toString(Qt::ISODate)},
                                     {QStringLiteral("打印人"), receipt.printedBy}};
        db::insertRow(schema::Receipts, row);
        audit::append(audit::added(schema::Receipts, row));
        return true;
    });
    // A refused payment comes back with its row but an empty number; a missing payment gives
    // nullopt.
    return found || refused ? std::optional<Receipt>(receipt) : std::nullopt;
}

} // namespace receipts
