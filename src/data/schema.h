#pragma once

#include <QString>
#include <QStringList>

// Table and field names of the database file. They appear verbatim in SQL, so the
// names here are the single place they are spelled.
namespace schema {

inline const QString Users = QStringLiteral("用户资料");
inline const QString Classes = QStringLiteral("班级表");
inline const QString Archive = QStringLiteral("学生档案");
inline const QString Courses = QStringLiteral("课程表");
inline const QString Grades = QStringLiteral("成绩表");
inline const QString Fees = QStringLiteral("交费表");

// The hidden surrogate key every table carries; no grid, report or export shows it.
inline const QString IdField = QStringLiteral("id");

struct Table
{
    QString name;
    QStringList fields; // in stored order, without `id`
};

const QList<Table> &tables();
// The six table names, in the order of tables().
QStringList tableNames();
// Fields of `table` in stored order; empty for an unknown table.
QStringList fieldsOf(const QString &table);
// True when `field` (exactly, after trimming) names a field of `table`.
bool hasField(const QString &table, const QString &field);
// The fields entered with a date picker; they hold ISO dates (yyyy-MM-dd).
bool isDateField(const QString &field);

// PRAGMA application_id of the program's files ("Morv").
inline constexpr qint32 ApplicationId = 0x4D6F7276;

// Newest schema version this build writes (PRAGMA user_version).
int latestVersion();
// Brings an open database from `fromVersion` to latestVersion(). Throws DbError.
void migrate(int fromVersion);

} // namespace schema
