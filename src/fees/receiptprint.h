#pragma once

#include <QString>

class QWidget;
class RecordGrid;

namespace receipts {
struct Receipt;
}

namespace fees {

// "打印收据": the receipt of the payment clicked in `grid`, shown in the report preview; the
// first printing gives it the next number, a reprint shows what it printed then, marked 补打.
// Tells the user instead when no row was clicked, the row is gone, or an amount is not a sum.
void printReceipt(const RecordGrid &grid, QWidget *parent);
// Shows `receipt` (a printing of it) in the report preview.
void showReceipt(const receipts::Receipt &receipt, QWidget *parent);

} // namespace fees
