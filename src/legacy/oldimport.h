#pragma once

#include "engine/sql.h"
#include "legacy/oldsource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The six tables of the office's previous database appended to ours: texts as they were,
// dates as ISO dates, passwords hashed, and the rows an entry screen would refuse skipped
// (a required field empty, a role the program does not know, a duplicate). Every row gets
// its verdict before anything is written; the passwords are hashed only when the rows are
// stored.
namespace legacy {

struct SkippedRow
{
    int row = 0;    // 1 for the table's first row
    QString reason;
};

struct PlannedRow
{
    int row = 0;            // 1 for the table's first row
    db::FieldValues values; // what is appended, in our field order (a password still in clear)
    db::FieldValues keys;   // the entry screen's duplicate test
};

struct TablePlan
{
    QString table;                // ours, named as in the old file
    bool found = false;           // the old file has the table
    QStringList ignored;          // old columns that are no field of ours
    int read = 0;
    QList<PlannedRow> rows;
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
// What storing is doing: hashing the accounts' passwords, then appending the rows.
enum class StoreStage { Hashing, Appending };
// Told the stage and how far it has come; false cancels.
using StoreProgress = std::function<bool(StoreStage stage, qint64 done, qint64 total)>;

// Hashes the accounts' passwords, then appends the planned rows in one serialisable
// transaction: all or none. Each row is tested again by its entry screen's duplicate test
// as it is appended: a row added meanwhile (from another PC) moves to the table's skipped
// rows. The import is one entry of the trail, naming `fileName`. False, with the plan and the
// database as they were, when `progress` cancelled. Throws DbError.
bool storePlan(ImportPlan &plan, const QString &fileName, const StoreProgress &progress = {});

// A value of the old file as we store it in `field`.
QVariant storedValue(const QString &field, const QVariant &old);

} // namespace legacy
