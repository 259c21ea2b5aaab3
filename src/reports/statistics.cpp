#include "reports/statistics.h"

#include "data/dberror.h"
#include "reports/dat_main.h"
#include "reports/reportpreview.h"
#include "ui/prompt.h"

namespace reports {

bool printSelection(CommandRecordset &recordset, const Statement &statement, const ReportDefinition &report,
                    QWidget *parent)
{
    try {
        recordset.reopen(statement);
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return false;
    }
    showReport(report, recordset.rows(), parent);
    return true;
}

} // namespace reports
