/*
 * Turns a stored receipt into the receipt report's content and shows it in the preview. For the
 * payment clicked in a grid, it fetches or numbers that payment's receipt before showing it.
 * printReceipt checks in order for a clicked row, a database error, a missing receipt and a
 * reported amount problem. Only when all of these pass is the preview opened.
 */
#include "fees/receiptprint.h"

#include "engine/dberror.h"
#include "records/receipts.h"
#include "reports/receipt.h"
#include "reports/reportpreview.h"
#include "ui/prompt.h"
#include "ui/recordgrid.h"

namespace fees {

namespace {

reports::ReceiptContent contentOf(const receipts::Receipt &receipt)
{
    // The issue date keeps only its date part in ISO form, while the printing time keeps seconds.
    // voided is true only for the Voided state.
    return {.school = receipt.school,
            .number = receipt.number,
            .date = receipt.issued.date().toString(Qt::ISODate),
            .grade = receipt.grade,
            .studentNumber = receipt.studentNumber,
            .name = receipt.name,
            .major = receipt.major,
            .semester = receipt.semester,
            .paid = receipt.paid,
            .capitals = receipt.capitals,
            .due = receipt.due,
            .owed = receipt.owed,
            .clerk = receipt.issuedBy,
            .reprint = receipt.reprint,
            .reprinted = receipt.printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            .reprintedBy = receipt.printedBy,
            .voided = receipt.status == receipts::Voided};
}

} // namespace

void showReceipt(const receipts::Receipt &receipt, QWidget *parent)
{
    reports::showReport(reports::Dat_ShouJu(), reports::receiptRows(contentOf(receipt)), parent);
}

void printReceipt(const RecordGrid &grid, QWidget *parent)
{
    const std::optional<qint64> clicked = grid.clickedId();
    if (!clicked) {
        ui::tell(QStringLiteral("请先在表格中选择要打印收据的交费记录！"));
        return;
    }
    QString problem;
    std::optional<receipts::Receipt> receipt;
    try {
        receipt = receipts::forPayment(*clicked, QDateTime::currentDateTime(), &problem);
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return;
    }
    if (!receipt) {
        ui::tell(QStringLiteral("没有找到要打印收据的记录！"));
        return;
    }
    // A receipt can come back with a problem set. It is then refused rather than printed with an
    // amount that is not a sum.
    if (!problem.isEmpty()) {
        ui::tell(QStringLiteral("这条交费记录的金额无法识别，不能打印收据。\n") + problem, QStringLiteral("警告"),
                 ui::Icon::Exclamation);
        return;
    }
    // The number is recorded by now: a print that fails is printed again by 补打.
    showReceipt(*receipt, parent);
}

} // namespace fees
