#pragma once

#include "legacy/oldimport.h"

#include <QDialog>

class QPushButton;

namespace legacy {

// What the import of the old file would do, table by table and each skipped row with its
// reason, before anything is written: "导入" appends the rows (all or none), "取消" leaves
// the database as it was.
class OldImportReport : public QDialog
{
    Q_OBJECT
public:
    OldImportReport(const QString &fileName, ImportPlan plan, QWidget *parent = nullptr);
    bool stored() const { return m_stored; }
    // What was stored and skipped, once stored.
    const ImportPlan &plan() const { return m_plan; }

private:
    void importRows();

    QString m_fileName;
    ImportPlan m_plan;
    bool m_stored = false;
};

// The menu command: choose the old .mdb file, see the report, import.
void importOldFile();

} // namespace legacy
