#pragma once

#include <QList>
#include <QStringList>
#include <QVariantList>

namespace reports {

// The rows a report lays out: column names and, per row, one value per column.
struct RowSet
{
    QStringList fields;
    QList<QVariantList> rows;

    int size() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    // The value of `field` in row `row`; a null value when the column is missing.
    QVariant value(int row, const QString &field) const
    {
        const int column = int(fields.indexOf(field));
        return column < 0 ? QVariant() : rows.at(row).value(column);
    }
};

} // namespace reports
