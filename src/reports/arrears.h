#pragma once

#include "reports/reportdefinition.h"
#include "reports/rowset.h"

#include <QDate>
#include <QString>

#include <optional>

// 欠费名单: every payment still owing (本次欠费 above zero), by grade, major and student
// number, with the count and sum of each major, each grade and all; the rows whose amount owed
// is not a sum of money are listed apart at the end, never summed as zero nor left out.
namespace reports {

struct ArrearsFilter
{
    QString grade; // "" for every grade; compared trimmed
    QString major; // "" for every major; compared trimmed
    std::optional<QDate> semester;
};

// The heading of the rows listed apart.
inline const QString UnreadableAmounts = QStringLiteral("金额无法识别");

const ReportDefinition &Dat_QianFeiMD();
// The rows of the list, its totals computed exactly (whole fen) and carried by the rows for
// the group footers. Throws DbError.
RowSet arrearsRows(const ArrearsFilter &filter);

} // namespace reports
