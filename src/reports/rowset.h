#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace reports {

// The rows a report lays out: column names and, per row, the printed text of each column.
// A report only ever prints text, so a row keeps nothing else: the texts of a block of rows
// follow one another in one string, each found by its end offset (4 bytes a cell beyond the
// text itself, where a list of values per row costs a QVariant a cell and a list a row).
//
// Rows are either appended, or read a block at a time when first asked for (a recordset
// over a statement), so that the first page of a long report is shown before the last row
// was read. Copies share their rows.
class RowSet
{
public:
    static constexpr int BlockRows = 256;

    // The rows `first` to `first + count - 1` of a source, each as one value per field;
    // fewer when the source cannot give them.
    using BlockReader = std::function<QList<QVariantList>(int first, int count)>;

    RowSet();
    // `rowCount` rows of these fields, read through `reader` as they are asked for.
    RowSet(QStringList fields, int rowCount, BlockReader reader);

    QStringList fields;
    // Where groups end, when the source knows it before its rows are read: the rows after
    // which group footers follow, with how many (innermost first); empty when not known. A
    // report then pages without reading every row.
    QMap<int, int> groupEnds;

    int size() const;
    bool isEmpty() const { return size() == 0; }
    // Appends a row of values, one per field, as a report prints them (missing values: "").
    void append(const QVariantList &values);
    // The printed text of a column of a row ("" outside the rows).
    QString text(int row, int column) const;
    // The text of `field` in row `row`; a null value when the column is missing.
    QVariant value(int row, const QString &field) const;
    // Reads every block not read yet (a recordset then holds all its rows).
    void readAll() const;

    friend bool operator==(const RowSet &a, const RowSet &b);

private:
    struct Block
    {
        QString text;
        QList<quint32> ends; // end of each cell's text in `text`, row after row
        bool read = false;
    };
    struct Rows
    {
        int count = 0;
        QList<Block> blocks;
        BlockReader reader;
    };

    const Block &block(int index) const;
    void fill(Block &block, const QList<QVariantList> &rows) const;

    std::shared_ptr<Rows> m_rows;
};

} // namespace reports
