#pragma once

#include "exchange/importrules.h"

#include <QDialog>

class QPushButton;
class QTableView;

namespace exchange {

// The rows of a spreadsheet with their verdicts, before anything is written: "导入" stores
// the ready rows (all or none), "取消" leaves the table as it was. The rows are shown
// straight from the plan, so that a long sheet costs no more than its rows.
class ImportPreview : public QDialog
{
    Q_OBJECT
public:
    ImportPreview(const ImportTarget &target, const QString &fileName, ImportPlan plan, QWidget *parent = nullptr);
    ~ImportPreview() override;

    // What "导入" stored (nothing before).
    const StoreResult &stored() const { return m_stored; }
    int readCount() const { return int(m_plan.rows.size()); }

private:
    void importRows();

    const ImportTarget &m_target;
    QString m_fileName;
    ImportPlan m_plan;
    StoreResult m_stored;
    QTableView *m_rows;
    QPushButton *m_import;
};

// An import's menu command: choose a .xlsx, .ods or .csv file, see its rows' verdicts, import
// the ready rows into `target`; the result says how many rows were read, stored and skipped.
// Reading and checking a long file shows its progress and can be cancelled.
void runImport(const ImportTarget &target);

} // namespace exchange
