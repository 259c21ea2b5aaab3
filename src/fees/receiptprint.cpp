#include "fees/receiptprint.h"

#include "data/dberror.h"
#include "data/money.h"
#include "data/receipts.h"
#include "data/settings.h"
#include "fees/feetable.h"
#include "reports/receipt.h"
#include "reports/reportpreview.h"
#include "ui/prompt.h"
#include "ui/recordgrid.h"

#include <QSqlRecord>

namespace fees {

namespace {

qint64 fenOf(const QSqlRecord &payment, const QString &field)
{
    return money::read(payment.value(field).toString()).fen.value_or(0);
}

reports::ReceiptContent contentOf(const receipts::Receipt &receipt, const QString &school)
{
    const QSqlRecord &payment = receipt.payment;
    const auto text = [&payment](const QString &field) { return payment.value(field).toString(); };
    return {.school = school,
            .number = receipt.number,
            .date = receipt.firstPrinted.date().toString(Qt::ISODate),
            .reprint = receipt.reprint,
            .grade = text(Grade),
            .studentNumber = text(Number),
            .name = text(Name),
            .major = text(Major),
            .semester = text(Semester),
            .paidFen = fenOf(payment, Paid),
            .dueFen = fenOf(payment, Due),
            .owedFen = fenOf(payment, Owed),
            .clerk = receipt.printedBy};
}

} // namespace

QString receiptProblem(const QSqlRecord &payment)
{
    for (const QString &field : {Paid, Due, Owed}) {
        const money::Amount amount = money::read(payment.value(field).toString());
        if (!amount.fen)
            return QStringLiteral("%1：%2").arg(field, amount.problem);
        if (field == Paid && *amount.fen < 0)
            return QStringLiteral("%1：收据上的交费金额不能为负数").arg(field);
    }
    return {};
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
    QString school;
    try {
        school = settings::value(settings::SchoolName);
        receipt = receipts::forPayment(*clicked, QDateTime::currentDateTime(), [&problem](const QSqlRecord &payment) {
            problem = receiptProblem(payment);
            return problem.isEmpty();
        });
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return;
    }
    if (!receipt) {
        ui::tell(QStringLiteral("没有找到要打印收据的记录！"));
        return;
    }
    if (!problem.isEmpty()) {
        ui::tell(QStringLiteral("这条交费记录的金额无法识别，不能打印收据。\n") + problem, QStringLiteral("警告"),
                 ui::Icon::Exclamation);
        return;
    }
    reports::showReport(reports::Dat_ShouJu(), reports::receiptRows(contentOf(*receipt, school)), parent);
}

} // namespace fees
