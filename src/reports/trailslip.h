#pragma once

#include "reports/reportdefinition.h"
#include "reports/rowset.h"

#include <QString>

// The confirmation slip of the audit trail (记录确认单): on one A4 page, the day it was made,
// the database, and the newest entry's 序号 and hash, to be kept apart from the database and
// compared with the trail later (操作记录 → 核对确认单).
namespace reports {

struct TrailSlipContent
{
    QString made;     // yyyy-MM-dd HH:mm
    QString database; // its identity
    QString place;    // where it is (file or server)
    qint64 number = 0;
    QString hash;
    QString by;       // the administrator who made it
};

const ReportDefinition &Dat_JiLuQueRenDan();
RowSet trailSlipRows(const TrailSlipContent &content);
// The slip as a text file the check reads back (readTrailSlip()).
QString trailSlipText(const TrailSlipContent &content);

} // namespace reports
