#pragma once

#include <QString>

class QSqlRecord;
class QWidget;
class RecordGrid;

namespace fees {

// Why a payment's stored amounts cannot go on a receipt: "" when they can. The amount paid,
// the amount due and the amount owed must each be a sum of money, the amount paid not below
// zero.
QString receiptProblem(const QSqlRecord &payment);

// "打印收据": the receipt of the payment clicked in `grid`, shown in the report preview; the
// first printing gives it the next number, a reprint shows that number marked 补打. Tells the
// user instead when no row was clicked, the row is gone, or an amount is not a sum.
void printReceipt(const RecordGrid &grid, QWidget *parent);

} // namespace fees
