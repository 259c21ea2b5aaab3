#pragma once

#include "reports/reportdefinition.h"
#include "reports/rowset.h"

#include <QString>

// The receipt of one payment: two copies on one A4 page, the stub (存根) the office keeps
// above the receipt (收据) the payer takes, torn apart along the line between them.
namespace reports {

struct ReceiptContent
{
    QString school; // none: no school line
    QString number;
    QString date; // yyyy-MM-dd, of the first printing
    bool reprint = false;
    QString grade;
    QString studentNumber;
    QString name;
    QString major;
    QString semester;
    qint64 paidFen = 0;
    qint64 dueFen = 0;
    qint64 owedFen = 0;
    QString clerk;
};

const ReportDefinition &Dat_ShouJu();
// The two copies, stub first: the rows Dat_ShouJu lays out.
RowSet receiptRows(const ReceiptContent &content);

// The mark a reprinted receipt carries beside its title.
inline const QString ReprintMark = QStringLiteral("补打");

} // namespace reports
