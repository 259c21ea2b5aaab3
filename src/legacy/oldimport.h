#pragma once

#include "data/sql.h"
#include "legacy/oldsource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The six tables of the office's previous database appended to ours: texts as they were,
// dates as ISO dates, passwords hashed, and the rows an entry screen would refuse as
// duplicates skipped. Every row gets its verdict before anything is written.
namespace legacy {

struct SkippedRow
{
    int row = 0;    // 1 for the table's first row
    QString reason;
};

struct TablePlan
{
    QString table;                // ours, named as in the old file
    bool found = false;           // the old file has the table
    QStringList ignored;          // old columns that are no field of ours
    int read = 0;
    QList<db::FieldValues> rows;  // what is appended, in our field order
    QList<SkippedRow> skipped;
};

struct ImportPlan
{
    QList<TablePlan> tables;      // in our table order
    int readyCount() const;
};

// Reads the old file's tables and decides every row against the open database; nothing is
// written. nullopt with `error` set when the file cannot be read or holds none of our
// tables. Throws DbError when the open database cannot be read.
std::optional<ImportPlan> planImport(const OldSource &source, QString *error);
// Appends the planned rows in one transaction: all or none. Throws DbError.
void storePlan(const ImportPlan &plan);

// A value of the old file as we store it in `field`.
QVariant storedValue(const QString &field, const QVariant &old);

} // namespace legacy
