/*
 * Turns a report's detail band into spreadsheet columns and feeds the report's rows to the sheet
 * writer one row of cells at a time. exportReport asks for a file, writes it through exportTo, and
 * turns the outcome into a status line.
 */
#include "reports/reportexport.h"

#include "exchange/tableexport.h"
#include "reports/reportdefinition.h"
#include "reports/rowset.h"
#include "ui/screen.h"

#include <QDir>

#include <algorithm>

namespace reports {

using namespace exchange;

QList<Column> reportColumns(const ReportDefinition &definition)
{
    QList<Box> boxes;
    for (const Box &box : definition.detail.boxes) {
        if (box.isBound())
            boxes << box;
    }
    // A stable sort, so bound boxes with the same left edge keep their order in the band.
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box &a, const Box &b) { return a.left < b.left; });
    QList<Column> columns;
    for (const Box &box : boxes)
        columns << columnOf(box.field, twips(box.width));
    return columns;
}

WriteResult writeReport(Format format, const QString &path, const ReportDefinition &definition, const RowSet &rows,
                        const RowProgress &progress)
{
    const QList<Column> columns = reportColumns(definition);
    // Each column's field is looked up once; a field the rows lack gives -1 and so an empty cell
    // in every row.
    QList<int> indexes;
    for (const Column &column : columns)
        indexes << int(rows.fields.indexOf(column.caption));
    int row = 0;
    // The writer pulls rows through this callback until it returns false; `row`, captured by
    // reference, counts the rows already given.
    return writeSheet(format, path, columns, [&](QStringList &cells) {
        if (row >= rows.size())
            return false;
        cells.clear();
        for (int index : indexes)
            cells << (index < 0 ? QString() : rows.text(row, index));
        ++row;
        return true;
    }, progress);
}

QString exportReport(QWidget *parent, const ReportDefinition &definition, const RowSet &rows)
{
    const QString path = chooseExportFile(parent, Format::Xlsx, definition.windowCaption);
    // An empty path means no file was chosen, so nothing is written and the status line stays
    // empty.
    if (path.isEmpty())
        return {};
    const WriteResult result = exportTo(parent, path, rows.size(), [&](const RowProgress &progress) {
        return writeReport(Format::Xlsx, path, definition, rows, progress);
    });
    switch (result.outcome) {
    case WriteResult::Written:
        return QStringLiteral("已保存到 ") + QDir::toNativeSeparators(path);
    case WriteResult::Cancelled:
        return QStringLiteral("已取消导出，没有写入文件");
    case WriteResult::Failed:
        break;
    }
    return {};
}

} // namespace reports
