/*
 * Connects a record grid's context menu to the sheet writer. exportGrid takes the grid's record
 * statement, asks for a file through chooseExportFile and counts the rows. It then builds columns
 * from the grid's shown fields and widths and runs writeStatement inside exportTo. exportTo adds a
 * progress window for long exports and tells the user of database and write failures.
 * writeStatement reads the statement through a cursor in blocks and feeds writeSheet one row of
 * display texts at a time.
 */
#include "exchange/tableexport.h"

#include "engine/dberror.h"
#include "engine/dialect.h"
#include "engine/rowcursor.h"
#include "engine/schema.h"
#include "engine/sql.h"
#include "ui/filechooser.h"
#include "ui/progresswindow.h"
#include "ui/prompt.h"
#include "ui/recordgrid.h"
#include "ui/screen.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>

#include <algorithm>

namespace exchange {

namespace {

const QString ErrorTitle = QStringLiteral("错误");

// Spreadsheet column widths count characters of the default font, about 7 pixels each.
double charactersOf(int pixels)
{
    // For example, a 70-pixel column becomes 10 characters. Anything under 28 pixels, including 0
    // for a field with no grid column, gets the minimum of 4.
    return std::max(4.0, pixels / 7.0);
}

struct FormatText
{
    QString command; // the context-menu entry
    QString filter;
    QString suffix;
};

FormatText textOf(Format format)
{
    if (format == Format::Xlsx)
        return {QStringLiteral("导出为 Excel 文件…"), QStringLiteral("Excel 文件 (*.xlsx)"), QStringLiteral("xlsx")};
    return {QStringLiteral("导出为 CSV 文件…"), QStringLiteral("CSV 文件 (*.csv)"), QStringLiteral("csv")};
}

// Runs `work`, with a progress window when there are more than ui::ProgressFromRows rows.
WriteResult withProgress(QWidget *parent, const QString &title, qint64 rowCount,
                         const std::function<WriteResult(const RowProgress &)> &work)
{
    // At or below the threshold `work` gets an empty RowProgress, which writeSheet then never
    // calls.
    if (rowCount <= ui::ProgressFromRows)
        return work({});
    const QString label = QStringLiteral("正在导出第 %1 行，共 %2 行");
    ui::ProgressWindow progress(parent, title, rowCount, 0, QStringLiteral("exportProgress"));
    // Whatever advance returns becomes the writer's answer; a false one makes writeSheet stop with
    // Cancelled.
    return work([&](qint64 rows) { return progress.advance(label.arg(rows).arg(rowCount), rows); });
}

QString suggestedName(QWidget *parent)
{
    QString name = parent ? parent->window()->windowTitle().trimmed() : QString();
    // Slashes are removed because they would turn the name into a path. An empty or blank title
    // falls back to "导出".
    name.remove(QLatin1Char('/'));
    return name.isEmpty() ? QStringLiteral("导出") : name;
}

} // namespace

WriteResult exportTo(QWidget *parent, const QString &path, qint64 rowCount,
                     const std::function<WriteResult(const RowProgress &)> &write)
{
    // A DbError thrown by `write` unwinds writeSheet, which removes the partial file. The error is
    // reported here, and the returned result keeps outcome Failed with an empty reason, without
    // the file-write message.
    const QString title = parent ? parent->window()->windowTitle() : ui::AppTitle;
    WriteResult result;
    try {
        result = withProgress(parent, title, rowCount, write);
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return result;
    }
    // Only a Failed result from the writer itself reaches this message. Written and Cancelled are
    // left for the caller to tell.
    if (result.outcome == WriteResult::Failed) {
        ui::tell(QStringLiteral("无法写入文件：%1\n%2").arg(QDir::toNativeSeparators(path), result.reason), ErrorTitle,
                 ui::Icon::Critical);
    }
    return result;
}

QString chooseExportFile(QWidget *parent, Format format, const QString &suggestedName)
{
    const FormatText text = textOf(format);
    // chopped(1) drops the trailing ellipsis of the menu text, so the rest serves as the dialog's
    // title.
    return ui::fileChooser().saveFile(parent, text.command.chopped(1), suggestedName, text.filter, text.suffix);
}

CellKind kindOf(const QString &field)
{
    // Fields are matched by exact name. A field neither listed here nor a date field becomes text.
    static const QStringList numbers = {QStringLiteral("人数"),           QStringLiteral("课时"),
                                        QStringLiteral("科目分数"),       QStringLiteral("本学期应交费用"),
                                        QStringLiteral("实际交费"),       QStringLiteral("本次欠费")};
    if (schema::isDateField(field))
        return CellKind::Date;
    return numbers.contains(field) ? CellKind::Number : CellKind::Text;
}

Column columnOf(const QString &field, int pixels)
{
    return {field, kindOf(field), charactersOf(pixels)};
}

WriteResult writeStatement(Format format, const QString &path, const Statement &statement,
                           const QList<Column> &columns, const RowProgress &progress)
{
    // `indexes` maps each column, by its caption, to the cursor's field. A caption not among the
    // cursor's fields gives -1 and an empty cell in every row.
    db::RowCursor cursor(dialect::ordered(statement));
    QList<int> indexes;
    for (const Column &column : columns)
        indexes << cursor.fields().indexOf(column.caption);
    QList<QVariantList> block;
    qsizetype next = 0;
    // The lambda holds `cursor`, `block` and `next` by reference; they stay valid because
    // writeSheet returns before this function does. A new block of 256 rows is fetched only when
    // the current one is used up. A read error is thrown as DbError, which writeSheet lets
    // through, and an empty block ends the rows.
    return writeSheet(format, path, columns, [&](QStringList &cells) {
        if (next == block.size()) {
            QString error;
            block = cursor.read(256, &error);
            next = 0;
            if (!error.isEmpty())
                throw DbError(error);
            if (block.isEmpty())
                return false;
        }
        const QVariantList &values = block.at(next++);
        cells.clear();
        for (int index : indexes)
            cells << (index < 0 ? QString() : dialect::displayText(values.value(index)));
        return true;
    }, progress);
}

QList<Column> gridColumns(const RecordGrid &grid)
{
    const QStringList shown = grid.fieldNames();
    const QAbstractItemModel *model = grid.model();
    QList<Column> columns;
    for (const QString &field : shown) {
        int width = 0;
        // Looks for the grid column whose header text equals the field. If none matches, the width
        // stays 0; if several match, the last one's width is used.
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->headerData(c, Qt::Horizontal).toString() == field)
                width = grid.columnWidth(c);
        }
        columns << columnOf(field, width);
    }
    return columns;
}

void addExportCommands(RecordGrid *grid)
{
    for (Format format : {Format::Xlsx, Format::Csv}) {
        // The actions are children of the grid and go with it. Under ActionsContextMenu, the
        // grid's actions make up its context menu.
        auto *action = new QAction(textOf(format).command, grid);
        action->setObjectName(format == Format::Xlsx ? QStringLiteral("exportXlsx") : QStringLiteral("exportCsv"));
        // With `grid` as the context object, the connection ends when the grid is destroyed, so
        // the captured pointer is not used after that.
        QObject::connect(action, &QAction::triggered, grid, [grid, format] { exportGrid(grid, format); });
        grid->addAction(action);
    }
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void installGridCommands()
{
    RecordGrid::setExtension(&addExportCommands);
}

void exportGrid(RecordGrid *grid, Format format)
{
    // An empty statement means the grid has no records to export yet. The user is told, and no
    // file is asked for.
    const Statement statement = grid->recordSource();
    if (statement.isEmpty()) {
        ui::tell(QStringLiteral("表格中还没有可以导出的记录。"));
        return;
    }
    const QString path = chooseExportFile(grid->window(), format, suggestedName(grid));
    // An empty path means the user closed the chooser without choosing.
    if (path.isEmpty())
        return;
    qint64 rowCount = 0;
    try {
        // The count decides whether a progress window is shown and is the total it shows. A
        // DbError here stops the export before any file is made.
        rowCount = db::countRows(statement);
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return;
    }
    const QList<Column> columns = gridColumns(*grid);
    const WriteResult result = exportTo(grid->window(), path, rowCount, [&](const RowProgress &progress) {
        return writeStatement(format, path, statement, columns, progress);
    });
    // Failures were already told by exportTo, so only success and cancelling are reported here.
    if (result.outcome == WriteResult::Written)
        ui::tell(QStringLiteral("已导出 %1 行到 %2").arg(result.rows).arg(QDir::toNativeSeparators(path)));
    else if (result.outcome == WriteResult::Cancelled)
        ui::tell(QStringLiteral("已取消导出，没有写入文件。"));
}

} // namespace exchange
