#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Tables of the office's previous database file, as plain values: what the import maps
// onto our tables. The reading layer (a Jet file, or test data) hides where they come from.
namespace legacy {

struct OldTable
{
    QStringList columns;      // the file's column names, in its order
    QList<QVariantList> rows; // per row, per column: QString, QDateTime, or null
};

class OldSource
{
public:
    virtual ~OldSource() = default;
    // The names of the file's user tables.
    virtual QStringList tableNames() const = 0;
    // Every row of the table `name`; nullopt with `error` set when it cannot be read.
    virtual std::optional<OldTable> table(const QString &name, QString *error) const = 0;
};

// Tables already read into memory.
class TableSource : public OldSource
{
public:
    void add(const QString &name, OldTable table) { m_tables.append({name, std::move(table)}); }

    QStringList tableNames() const override;
    std::optional<OldTable> table(const QString &name, QString *error) const override;

private:
    QList<QPair<QString, OldTable>> m_tables;
};

} // namespace legacy
