#include "legacy/oldimport.h"

#include "data/dialect.h"
#include "data/password.h"
#include "data/schema.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace legacy {

namespace {

// The duplicate test of each table's entry screen: the typed key trimmed (a grade's 学号
// as typed) against the stored key as it is.
struct DuplicateKey
{
    QStringList fields;
    bool trimmed = true;
};

DuplicateKey duplicateKeyOf(const QString &table)
{
    static const QHash<QString, DuplicateKey> keys = {
        {schema::Users, {{"用户名"}}},
        {schema::Classes, {{"年级", "专业"}}},
        {schema::Archive, {{"学号", "姓名"}}},
        {schema::Courses, {{"专业", "年级", "课程名称"}}},
        {schema::Grades, {{"学号"}, false}},
        {schema::Fees, {{"年级", "学号"}}},
    };
    return keys.value(table);
}

const QString PasswordField = QStringLiteral("密码");
const QChar KeySeparator(0x1f);

QDate dateInText(const QString &text)
{
    static const QStringList formats = {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyy年M月d日",
                                        "yyyy-M-d H:m:s", "yyyy/M/d H:m:s", "yyyy-M-dTH:m:s"};
    for (const QString &format : formats) {
        const QDate date = QDateTime::fromString(text.trimmed(), format).date();
        if (date.isValid())
            return date;
        const QDate dateOnly = QDate::fromString(text.trimmed(), format);
        if (dateOnly.isValid())
            return dateOnly;
    }
    return {};
}

// The keys already stored, as the entry screens compare them: stored values as they are.
QSet<QString> storedKeys(const QString &table, const QStringList &fields)
{
    QSet<QString> keys;
    QSqlQuery query = db::run(Statement(QStringLiteral("SELECT %1 FROM %2").arg(fields.join(','), table)));
    while (query.next()) {
        QStringList parts;
        for (int i = 0; i < fields.size(); ++i)
            parts << dialect::displayText(query.value(i));
        keys.insert(parts.join(KeySeparator));
    }
    return keys;
}

QString keyText(const db::FieldValues &values, const DuplicateKey &key)
{
    QStringList parts;
    for (const QString &field : key.fields) {
        QString text; // a column the file lacks is empty in every row
        for (const auto &[name, value] : values) {
            if (name == field)
                text = dialect::displayText(value);
        }
        parts << (key.trimmed ? text.trimmed() : text);
    }
    return parts.join(KeySeparator);
}

TablePlan planTable(const QString &table, const OldTable &old)
{
    TablePlan plan;
    plan.table = table;
    plan.found = true;
    plan.read = int(old.rows.size());
    const QStringList fields = schema::fieldsOf(table);
    QList<QPair<int, QString>> mapped; // old column -> our field, in our field order
    for (const QString &field : fields) {
        for (int c = 0; c < old.columns.size(); ++c) {
            if (old.columns.at(c).trimmed() == field) {
                mapped.append({c, field});
                break;
            }
        }
    }
    for (const QString &column : old.columns) {
        if (!fields.contains(column.trimmed()))
            plan.ignored << column;
    }

    const DuplicateKey key = duplicateKeyOf(table);
    QSet<QString> taken = storedKeys(table, key.fields);
    QHash<QString, int> rowOfKey; // keys that came from the file -> their row
    for (int r = 0; r < old.rows.size(); ++r) {
        const QVariantList &values = old.rows.at(r);
        db::FieldValues row;
        for (const auto &[column, field] : mapped) {
            QVariant value = storedValue(field, values.value(column));
            if (table == schema::Users && field == PasswordField)
                value = password::hash(dialect::displayText(value).trimmed());
            row.append({field, value});
        }
        const QString rowKey = keyText(row, key);
        if (rowOfKey.contains(rowKey)) {
            plan.skipped.append({r + 1, QStringLiteral("与第 %1 行重复（%2相同）")
                                            .arg(rowOfKey.value(rowKey))
                                            .arg(key.fields.join(QStringLiteral("、")))});
        } else if (taken.contains(rowKey)) {
            plan.skipped.append({r + 1, QStringLiteral("数据库中已有此记录（%1相同）")
                                            .arg(key.fields.join(QStringLiteral("、")))});
        } else {
            rowOfKey.insert(rowKey, r + 1);
            plan.rows.append(row);
        }
    }
    return plan;
}

} // namespace

int ImportPlan::readyCount() const
{
    int count = 0;
    for (const TablePlan &table : tables)
        count += int(table.rows.size());
    return count;
}

QVariant storedValue(const QString &field, const QVariant &old)
{
    if (old.isNull())
        return {};
    const bool isDate = old.metaType().id() == QMetaType::QDateTime || old.metaType().id() == QMetaType::QDate;
    if (schema::isDateField(field)) {
        if (isDate)
            return dialect::dateValue(old.toDate());
        const QDate date = dateInText(old.toString());
        return date.isValid() ? dialect::dateValue(date) : QVariant(old.toString());
    }
    if (isDate) {
        const QDateTime moment = old.toDateTime();
        return moment.time() == QTime(0, 0) ? moment.date().toString(Qt::ISODate)
                                            : moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return old.toString();
}

std::optional<ImportPlan> planImport(const OldSource &source, QString *error)
{
    const QStringList names = source.tableNames();
    // Read every table before deciding anything, so that a file that fails part-way adds nothing.
    QList<QPair<QString, std::optional<OldTable>>> tables;
    bool any = false;
    for (const schema::Table &table : schema::tables()) {
        if (!names.contains(table.name)) {
            tables.append({table.name, std::nullopt});
            continue;
        }
        std::optional<OldTable> old = source.table(table.name, error);
        if (!old)
            return std::nullopt;
        tables.append({table.name, std::move(old)});
        any = true;
    }
    if (!any) {
        *error = QStringLiteral("文件中没有本程序的数据表（%1）。").arg(schema::tableNames().join(QStringLiteral("、")));
        return std::nullopt;
    }
    ImportPlan plan;
    for (const auto &[name, old] : tables) {
        if (old) {
            plan.tables.append(planTable(name, *old));
        } else {
            TablePlan missing;
            missing.table = name;
            plan.tables.append(missing);
        }
    }
    return plan;
}

void storePlan(const ImportPlan &plan)
{
    db::Transaction transaction;
    for (const TablePlan &table : plan.tables) {
        for (const db::FieldValues &row : table.rows)
            db::insertRow(table.table, row);
    }
    transaction.commit();
}

} // namespace legacy
