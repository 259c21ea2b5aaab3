#pragma once

#include "reports/reportdefinition.h"
#include "reports/rowset.h"

#include <QString>

// The receipt of one payment: two copies on one A4 page, the stub (存根) the office keeps
// above the receipt (收据) the payer takes, torn apart along the line between them.
namespace reports {

// What one printing of a receipt shows: what the receipt printed when its number was given,
// and what is this printing's own.
struct ReceiptContent
{
    QString school; // none: no school line
    QString number;
    QString date; // yyyy-MM-dd, of the first printing
    QString grade;
    QString studentNumber;
    QString name;
    QString major;
    QString semester;
    QString paid; // figures: 7050.60
    QString capitals; // of the amount paid
    QString due;
    QString owed;
    QString clerk; // who gave the number
    // A reprint: marked, and when and by whom it was printed, on a line of its own.
    bool reprint = false;
    QString reprinted; // yyyy-MM-dd HH:mm:ss
    QString reprintedBy;
    bool voided = false; // printed with 作废 across it
};

const ReportDefinition &Dat_ShouJu();
// The two copies, stub first: the rows Dat_ShouJu lays out.
RowSet receiptRows(const ReceiptContent &content);

// The mark a reprinted receipt carries beside its title, and the one across a voided receipt.
inline const QString ReprintMark = QStringLiteral("补打");
inline const QString VoidMark = QStringLiteral("作  废");

} // namespace reports
