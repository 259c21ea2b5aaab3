#include "exchange/importrules.h"

#include "records/audit.h"
#include "engine/dialect.h"
#include "records/entry.h"
#include "engine/schema.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace exchange {

namespace {

// Rows between two progress reports.
constexpr int ProgressEvery = 1000;

// What a cell holds as stored text: a text as written, anything else as shown.
QString storedText(const Cell &cell)
{
    return cell.kind == Cell::Text ? cell.text : cell.display();
}

// A row's cell in the column of `field` (empty when the file has no such column).
Cell cellOf(const QStringList &fields, const QList<Cell> &cells, const QString &field)
{
    return cells.value(fields.indexOf(field));
}

// The duplicate test of the entry screen, against the stored values as they are.
db::FieldValues keysOf(const ImportTarget &target, const QStringList &fields, const QList<Cell> &cells)
{
    db::FieldValues keys;
    for (const QString &field : target.key) {
        const QString text = storedText(cellOf(fields, cells, field));
        keys.append({field, target.trimmedKey ? text.trimmed() : text});
    }
    return keys;
}

QString keyText(const db::FieldValues &keys)
{
    QStringList parts;
    for (const auto &[field, value] : keys)
        parts << value.toString();
    return parts.join(QLatin1Char('\n'));
}

// The keys the table holds, as keyText gives them: one look at the table instead of one per
// row. A key with an empty (NULL) field equals nothing, as in the duplicate test's SQL.
QSet<QString> storedKeys(const ImportTarget &target)
{
    const QStringList &names = target.key;
    QSet<QString> keys;
    QSqlQuery query = db::run(Statement(QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), target.table)));
    while (query.next()) {
        db::FieldValues key;
        bool complete = true;
        for (int i = 0; i < names.size(); ++i) {
            complete = complete && !query.isNull(i);
            key.append({names.at(i), query.value(i).toString()});
        }
        if (complete)
            keys.insert(keyText(key));
    }
    return keys;
}

// The values to store: the recognised fields and those always written, in the table's
// order; dates as ISO text, a remark as the entry screens store it.
db::FieldValues valuesOf(const ImportTarget &target, const QStringList &fields, const QList<Cell> &cells)
{
    db::FieldValues values;
    for (const QString &field : schema::fieldsOf(target.table)) {
        if (!fields.contains(field) && !target.alwaysWritten.contains(field))
            continue;
        const Cell cell = cellOf(fields, cells, field);
        if (schema::isDateField(field))
            values.append({field, dialect::dateValue(dateOf(cell))});
        else if (field == entry::RemarkField)
            values.append({field, entry::storedRemark(storedText(cell))});
        else
            values.append({field, storedText(cell)});
    }
    return values;
}

} // namespace

int ImportPlan::readyCount() const
{
    return int(std::count_if(rows.begin(), rows.end(), [](const ImportRow &row) { return row.ready(); }));
}

QDate dateOf(const Cell &cell)
{
    switch (cell.kind) {
    case Cell::Date:
        return cell.date;
    case Cell::Number:
        // Serial days from 1900-01-01 to 9999-12-31.
        return cell.number >= 1 && cell.number < 2958466 ? dateOfSerial(cell.number) : QDate();
    case Cell::Text: {
        static const QRegularExpression form(QStringLiteral(R"(^(\d{4})([-/])(\d{1,2})\2(\d{1,2})$)"));
        const QRegularExpressionMatch match = form.match(cell.text.trimmed());
        if (!match.hasMatch())
            return {};
        return QDate(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
    }
    case Cell::Empty:
    case Cell::Bool:
        break;
    }
    return {};
}

std::optional<ImportPlan> planImport(const ImportTarget &target, QList<SheetRow> sheet, const RowProgress &progress)
{
    ImportPlan plan;
    const QStringList tableFields = schema::fieldsOf(target.table);
    QList<int> columns; // the sheet column of each recognised field
    const SheetRow header = sheet.value(0);
    for (int c = 0; c < header.size(); ++c) {
        const QString caption = header.at(c).display().trimmed();
        if (caption.isEmpty())
            continue;
        if (!tableFields.contains(caption) || plan.fields.contains(caption)) {
            plan.unknown << (plan.fields.contains(caption) ? caption + QStringLiteral("（重复的列）") : caption);
            continue;
        }
        plan.fields << caption;
        columns << c;
    }
    for (const QString &field : target.required) {
        if (!plan.fields.contains(field))
            plan.missing << field;
    }

    QHash<QString, int> firstLineOf; // duplicate key -> line of the ready row that has it
    const QSet<QString> stored = storedKeys(target);
    for (int r = 1; r < sheet.size(); ++r) {
        if (progress && r % ProgressEvery == 0 && !progress(r))
            return std::nullopt;
        // Each row of the sheet is let go once decided.
        const SheetRow cellsOfRow = std::exchange(sheet[r], SheetRow());
        ImportRow row;
        row.line = r + 1;
        bool blank = true;
        row.cells.reserve(plan.fields.size());
        for (int i = 0; i < plan.fields.size(); ++i) {
            row.cells << cellsOfRow.value(columns.at(i));
            blank = blank && row.cells.last().isBlank();
        }
        if (blank)
            continue;

        QStringList problems;
        QStringList empty;
        QStringList badDates;
        for (const QString &field : tableFields) {
            const Cell cell = cellOf(plan.fields, row.cells, field);
            if (target.required.contains(field) && cell.isBlank())
                empty << field;
            else if (schema::isDateField(field) && !cell.isBlank() && !dateOf(cell).isValid())
                badDates << field;
        }
        if (!empty.isEmpty())
            problems << QStringLiteral("缺少必填内容：") + empty.join(QStringLiteral("、"));
        if (!badDates.isEmpty())
            problems << QStringLiteral("日期无效：") + badDates.join(QStringLiteral("、"));
        if (problems.isEmpty()) {
            const db::FieldValues keys = keysOf(target, plan.fields, row.cells);
            const QString key = keyText(keys);
            if (firstLineOf.contains(key))
                problems << QStringLiteral("与第 %1 行重复").arg(firstLineOf.value(key));
            else if (stored.contains(key))
                problems << target.duplicateText;
            else
                firstLineOf.insert(key, row.line);
            if (problems.isEmpty())
                row.keys = keys;
        }
        row.verdict = problems.join(QStringLiteral("；"));
        plan.rows << std::move(row);
    }
    return plan;
}

StoreResult storeReady(const ImportTarget &target, const ImportPlan &plan, const QString &fileName,
                       const RowProgress &progress)
{
    StoreResult result;
    const bool stored = audit::serializable([&] {
        result = {};
        // The key of every row added, for the import's entry.
        QStringList added;
        qint64 done = 0;
        for (const ImportRow &row : plan.rows) {
            if (!row.ready())
                continue;
            const db::FieldValues values = valuesOf(target, plan.fields, row.cells);
            if (entry::appendIfNew(target.table, row.keys, values)) {
                ++result.stored;
                added << audit::keyOf(target.table, values);
            }
            else
                result.takenMeanwhile << row.line;
            if (progress && ++done % ProgressEvery == 0 && !progress(done))
                return false;
        }
        if (result.stored > 0)
            audit::append({audit::SheetImported, target.table, QStringLiteral("文件：") + QDir::toNativeSeparators(fileName),
                           {}, QStringLiteral("导入 %1 行：\n").arg(result.stored) + added.join(QLatin1Char('\n'))});
        return true;
    });
    if (!stored)
        return {true, 0, {}};
    return result;
}

} // namespace exchange
