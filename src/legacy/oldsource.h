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
    TableSource() = default;
    explicit TableSource(QList<QPair<QString, OldTable>> tables) : m_tables(std::move(tables)) {}

    void add(const QString &name, OldTable table) { m_tables.append({name, std::move(table)}); }

    QStringList tableNames() const override
    {
        QStringList names;
        for (const auto &entry : m_tables)
            names << entry.first;
        return names;
    }

    std::optional<OldTable> table(const QString &name, QString *error) const override
    {
        for (const auto &entry : m_tables) {
            if (entry.first == name)
                return entry.second;
        }
        *error = QStringLiteral("文件中没有表 %1").arg(name);
        return std::nullopt;
    }

private:
    QList<QPair<QString, OldTable>> m_tables;
};

} // namespace legacy
