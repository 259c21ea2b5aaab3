#pragma once

#include "exchange/importrules.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace exchange {

// The rows of a spreadsheet with their verdicts, before anything is written: "导入" stores
// the ready rows (all or none), "取消" leaves the table as it was.
class ImportPreview : public QDialog
{
    Q_OBJECT
public:
    ImportPreview(const ImportTarget &target, const QString &fileName, ImportPlan plan, QWidget *parent = nullptr);

    // Rows stored by "导入" (0 before).
    int storedRows() const { return m_stored; }

private:
    void importRows();

    const ImportTarget &m_target;
    ImportPlan m_plan;
    int m_stored = 0;
    QTableWidget *m_rows;
    QPushButton *m_import;
};

// The menu commands: choose a .xlsx, .ods or .csv file, see its rows' verdicts, import the
// ready rows; the result says how many rows were read, stored and skipped.
void runImport(const ImportTarget &target);
void importStudents();
void importGrades();

} // namespace exchange
