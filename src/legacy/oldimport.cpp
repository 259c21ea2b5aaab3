/*
 * Plans and stores the import of old data into the program's tables. planImport reads every schema
 * table present in the source before deciding anything, then planTable maps each old table's
 * columns to the program's fields by trimmed name. It sorts each row into those ready to add and
 * those skipped with a reason: a missing required field, an unknown role, a duplicate within the
 * file or a key already stored. storePlan hashes account passwords outside any transaction, then
 * appends the ready rows inside audit::serializable. It moves rows that became duplicates after
 * the preview into the skipped list and writes one audit entry, and the caller's plan is replaced
 * only when all of that succeeds.
 */
#include "legacy/oldimport.h"

#include "records/accounts.h"
#include "records/audit.h"
#include "engine/dialect.h"
#include "records/entry.h"
#include "records/password.h"
#include "engine/schema.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace legacy {

namespace {

// The duplicate test of each table's entry screen: the typed key trimmed (a grade's 学号
// as typed) against the stored key as it is.
struct DuplicateKey
{
    QStringList fields;
    // False only for grades: the number is compared exactly as typed, so " 2001" and "2001" are
    // different keys.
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
    // A table not listed gets a key with no fields.
    return keys.value(table);
}

// Rows appended between two progress reports.
constexpr qint64 ProgressEvery = 256;

const QString PasswordField = QStringLiteral("密码");
const QString RoleField = QStringLiteral("身份");
// Joins the parts of a key, so ("ab","c") and ("a","bc") give different texts.
const QChar KeySeparator(0x1f);

QDate dateInText(const QString &text)
{
    static const QStringList formats = {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyy年M月d日",
                                        "yyyy-M-d H:m:s", "yyyy/M/d H:m:s", "yyyy-M-dTH:m:s"};
    // Each format is tried as a date and time, then as a date, and the first valid result wins.
    // Example: "2003/9/1" fails "yyyy-M-d" and matches "yyyy/M/d", giving 2003-09-01. Text that
    // matches no format gives an invalid date.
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
    // Only the key fields are read, and they pass through displayText, the same conversion textOf
    // applies to the file's values, so both sides compare alike.
    QSqlQuery query = db::run(Statement(QStringLiteral("SELECT %1 FROM %2").arg(fields.join(','), table)));
    while (query.next()) {
        QStringList parts;
        for (int i = 0; i < fields.size(); ++i)
            parts << dialect::displayText(query.value(i));
        keys.insert(parts.join(KeySeparator));
    }
    return keys;
}

// A field's value in a row as text ("" when the row lacks the field).
QString textOf(const db::FieldValues &values, const QString &field)
{
    // The first value with the field's name is used.
    for (const auto &[name, value] : values) {
        if (name == field)
            return dialect::displayText(value);
    }
    return {};
}

// The values the entry screen's duplicate test compares: the key fields, trimmed where it trims.
db::FieldValues keysOf(const db::FieldValues &values, const DuplicateKey &key)
{
    db::FieldValues keys;
    for (const QString &field : key.fields) {
        const QString text = textOf(values, field);
        keys.append({field, key.trimmed ? text.trimmed() : text});
    }
    return keys;
}

QString keyText(const db::FieldValues &keys)
{
    QStringList parts;
    for (const auto &[field, value] : keys)
        parts << value.toString();
    return parts.join(KeySeparator);
}

// What the table's entry screens fill in: their required boxes and their date pickers. A
// grade row comes from the grade or the violation screen and has what both require.
QStringList requiredOf(const QString &table)
{
    // An account needs its role, a class its head count and counsellor; the archive, course and
    // fee tables need every field listed except the archive's last.
    static const QHash<QString, QStringList> required = {
        {schema::Users, {"用户名", "密码", "身份"}},
        {schema::Classes, {"年级", "专业", "人数", "辅导员"}},
        {schema::Archive, schema::fieldsOf(schema::Archive).mid(0, 13)}, // all but 备注
        {schema::Courses, schema::fieldsOf(schema::Courses)},
        {schema::Grades, {"学号", "姓名", "年级", "专业", "学期", "考试时间", "考试科目", "考试地点"}},
        {schema::Fees, schema::fieldsOf(schema::Fees)},
    };
    return required.value(table);
}

// Why an entry screen would refuse the row ("" when none would).
QString refusalOf(const QString &table, const db::FieldValues &values)
{
    QStringList empty;
    for (const QString &field : requiredOf(table)) {
        // A value of spaces only counts as missing.
        if (textOf(values, field).trimmed().isEmpty())
            empty << field;
    }
    if (!empty.isEmpty())
        return QStringLiteral("缺少必填内容：") + empty.join(QStringLiteral("、"));
    const QString role = textOf(values, RoleField);
    // An empty role was already refused above, so this catches roles outside the list. The quoted
    // role is cut to 20 characters for the message.
    if (table == schema::Users && !accounts::Roles.contains(role))
        return QStringLiteral("身份“%1”不是本程序的身份（%2）")
            .arg(role.left(20), accounts::Roles.join(QStringLiteral("、")));
    return {};
}

// `read` counts every row in the file. Rows are numbered from 1 for the messages.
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
            // Only the first old column whose trimmed name matches is mapped. A second one with
            // the same name is neither mapped nor listed as ignored.
            if (old.columns.at(c).trimmed() == field) {
                mapped.append({c, field});
                break;
            }
        }
    }
    // Ignored columns keep their names as the file has them, spaces included.
    for (const QString &column : old.columns) {
        if (!fields.contains(column.trimmed()))
            plan.ignored << column;
    }

    const DuplicateKey key = duplicateKeyOf(table);
    const QString keyNames = key.fields.join(QStringLiteral("、"));
    QSet<QString> taken = storedKeys(table, key.fields);
    QHash<QString, int> rowOfKey; // keys that came from the file -> their row
    for (int r = 0; r < old.rows.size(); ++r) {
        const QVariantList &values = old.rows.at(r);
        PlannedRow row{r + 1, {}, {}};
        // An unmapped field is absent from the row, so textOf gives "" and the required check
        // refuses it.
        for (const auto &[column, field] : mapped)
            row.values.append({field, storedValue(field, values.value(column))});
        // A refused row is skipped before its key is recorded, so it can't make a later row a
        // duplicate.
        const QString refusal = refusalOf(table, row.values);
        if (!refusal.isEmpty()) {
            plan.skipped.append({row.row, refusal});
            continue;
        }
        row.keys = keysOf(row.values, key);
        const QString rowKey = keyText(row.keys);
        // Duplicates within the file are reported first, naming the earlier row. Example: rows 3
        // and 7 with the same key leave row 7 skipped as duplicating row 3.
        if (rowOfKey.contains(rowKey)) {
            plan.skipped.append({row.row, QStringLiteral("与第 %1 行重复（%2相同）").arg(rowOfKey.value(rowKey)).arg(keyNames)});
        } else if (taken.contains(rowKey)) {
            plan.skipped.append({row.row, QStringLiteral("数据库中已有此记录（%1相同）").arg(keyNames)});
        } else {
            rowOfKey.insert(rowKey, row.row);
            plan.rows.append(row);
        }
    }
    return plan;
}

// The accounts' passwords hashed (trimmed, as the login compares them); false when cancelled.
bool hashPasswords(ImportPlan &plan, const StoreProgress &progress)
{
    for (TablePlan &table : plan.tables) {
        if (table.table != schema::Users)
            continue;
        const qint64 total = table.rows.size();
        for (qint64 i = 0; i < total; ++i) {
            // Progress is reported for each account, and a false answer cancels before any row is
            // stored.
            if (progress && !progress(StoreStage::Hashing, i, total))
                return false;
            for (auto &[field, value] : table.rows[i].values) {
                // Hashed from the trimmed text, as the login compares passwords.
                if (field == PasswordField)
                    value = password::hash(dialect::displayText(value).trimmed());
            }
        }
    }
    return true;
}

} // namespace

int ImportPlan::readyCount() const
{
    int count = 0;
    for (const TablePlan &table : tables)
        count += int(table.rows.size());
    return count;
}

// Null stays null. For a date field, a date converts directly, text is parsed by dateInText, and
// text no format matches is kept as text. In any other field a date becomes text: "2003-09-01" at
// midnight, otherwise "2003-09-01 08:30:00".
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
        // A schema table absent from the file still gets a plan, carrying only its name.
        if (!names.contains(table.name)) {
            tables.append({table.name, std::nullopt});
            continue;
        }
        std::optional<OldTable> old = source.table(table.name, error);
        // The first table that fails to read ends the planning, with `error` set by the source.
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

bool storePlan(ImportPlan &plan, const QString &fileName, const StoreProgress &progress)
{
    // The slow part first, outside the transaction: nothing is locked while it runs.
    ImportPlan hashed = plan;
    // Hashing works on a copy, so a cancel leaves the caller's plan as it was.
    if (!hashPasswords(hashed, progress))
        return false;
    const qint64 total = hashed.readyCount();
    ImportPlan stored;
    // `stored` is reset from `hashed` at the start of the body, so nothing from an earlier run of
    // it carries over.
    const bool done = audit::serializable([&] {
        stored = hashed;
        // The key of every row added, for the import's entry.
        QStringList added;
        qint64 appended = 0;
        for (TablePlan &table : stored.tables) {
            const QString keyNames = duplicateKeyOf(table.table).fields.join(QStringLiteral("、"));
            QList<PlannedRow> rows;
            for (const PlannedRow &row : std::as_const(table.rows)) {
                // Progress is asked at rows 0, 256, 512 and so on. Returning false ends the body
                // with false, so `plan` is left unchanged.
                if (progress && appended % ProgressEvery == 0 && !progress(StoreStage::Appending, appended, total))
                    return false;
                ++appended;
                // A key added by someone else since the preview makes the append fail; the row
                // then moves to the skipped list with its own reason.
                if (entry::appendIfNew(table.table, row.keys, row.values)) {
                    rows.append(row);
                    added << QStringLiteral("%1：%2").arg(table.table, audit::keyOf(table.table, row.values));
                }
                else
                    table.skipped.append({row.row, QStringLiteral("数据库中已有此记录（%1相同），是在预览之后添加的").arg(keyNames)});
            }
            table.rows = rows;
            // Sorting by row number places these late skips among the earlier ones in file order.
            std::sort(table.skipped.begin(), table.skipped.end(),
                      [](const SkippedRow &a, const SkippedRow &b) { return a.row < b.row; });
        }
        QStringList imported;
        for (const TablePlan &table : std::as_const(stored.tables)) {
            if (!table.rows.isEmpty())
                imported << QStringLiteral("%1：导入 %2 行").arg(table.table).arg(table.rows.size());
        }
        // An import that added no rows writes no audit entry.
        if (!imported.isEmpty())
            audit::append({audit::OldDataImported, {}, QStringLiteral("文件：") + QDir::toNativeSeparators(fileName), {},
                           imported.join(QLatin1Char('\n')) + QStringLiteral("\n导入的记录：\n") + added.join(QLatin1Char('\n'))});
        return true;
    });
    if (done)
        plan = stored;
    return done;
}

} // namespace legacy
