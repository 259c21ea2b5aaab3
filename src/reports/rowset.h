#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace reports {

// The rows a report lays out: column names and, per row, the printed text of each column.
// A report only ever prints text, so a row keeps nothing else: every cell's text follows the
// one before in one string, found by its end offset (4 bytes a cell beyond the text itself,
// where a list of values per row costs a QVariant a cell and a list a row). Copies share
// their storage until one of them changes.
class RowSet
{
public:
    QStringList fields;

    int size() const;
    bool isEmpty() const { return size() == 0; }
    // Appends a row of values, one per field, as a report prints them (missing values: "").
    void append(const QVariantList &values);
    // The printed text of a column of a row.
    QString text(int row, int column) const;
    // The text of `field` in row `row`; a null value when the column is missing.
    QVariant value(int row, const QString &field) const;
    void clear();
    // Drops the spare capacity left by growing, once the last row is in.
    void squeeze();

    friend bool operator==(const RowSet &a, const RowSet &b)
    {
        return a.fields == b.fields && a.m_ends == b.m_ends && a.m_text == b.m_text;
    }

private:
    QString m_text;
    QList<quint32> m_ends; // end of each cell's text in m_text, row after row
};

} // namespace reports
