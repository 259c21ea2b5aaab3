#include "engine/schema.h"

#include "engine/connection.h"
#include "engine/dberror.h"
#include "engine/dialect.h"
#include "engine/sql.h"

#include <QHash>
#include <QSqlQuery>
#include <QUuid>
#include <QSqlRecord>

#include <algorithm>
#include <functional>
#include <limits>

namespace schema {

const QList<Table> &tables()
{
    static const QList<Table> all = {
        {Users, {field::UserName, field::Password, field::Role}, {field::UserName}},
        {Classes, {field::Grade, field::Major, field::Size, field::Counsellor, field::Remark}, {field::Grade, field::Major}},
        {Archive, {field::Number, field::Name, field::Grade, field::Major, field::Sex, field::Birth, field::Nation, field::Origin, field::Politics,
                   field::Address, field::Postcode, field::Phone, field::Enrolled, field::Remark}, {field::Number, field::Name}},
        {Courses, {field::Major, field::Grade, field::Semester, field::CourseName, field::Textbook, field::Teacher, field::Hours, field::ClassRoom,
                   field::CourseKind, field::ExamKind}, {field::Major, field::Grade, field::Semester, field::CourseName}},
        {Grades, {field::Number, field::Name, field::Grade, field::Major, field::Semester, field::ExamDate, field::Subject, field::ExamRoom,
                  field::CourseKind, field::Score, field::Violation, field::Remark}, {field::Number, field::Name, field::Semester, field::Subject}},
        {Fees, {field::Grade, field::Number, field::Name, field::Major, field::Semester, field::Date, field::Due, field::Paid,
                field::Owed}, {field::Number, field::Name, field::Semester, field::Date}},
    };
    return all;
}

const Table &auditTable()
{
    static const Table trail{AuditLog, {field::Sequence, field::Time, field::UserName, field::Role, field::Computer, field::Action, field::TableName, field::Key, field::Before, field::After, field::Hash}};
    return trail;
}

QStringList tableNames()
{
    QStringList names;
    for (const Table &t : tables())
        names << t.name;
    return names;
}

QStringList fieldsOf(const QString &table)
{
    for (const Table &t : tables()) {
        if (t.name == table)
            return t.fields;
    }
    return {};
}

namespace {

// The versions a database has once the trail's step, the settings and receipts step and the
// step that keeps keys and receipts have run.
constexpr int AuditTrailVersion = 3;
constexpr int SettingsAndReceiptsVersion = 4;
constexpr int KeptKeysAndReceiptsVersion = 6;

const QStringList FirstReceiptFields = {field::ReceiptNumber, field::PaymentId, field::Issued, field::IssuedBy};
// The version whose step gives the database its identity and makes a server's trail append-only.
constexpr int TrailWitnessVersion = 7;

struct LaterTable
{
    int since; // the first version that holds it
    Table table;
    int until = std::numeric_limits<int>::max(); // the first version that holds it otherwise
};

const QList<LaterTable> &laterTables()
{
    static const QList<LaterTable> all = {
        {AuditTrailVersion, auditTable()},
        {SettingsAndReceiptsVersion, {Settings, {field::Item, field::Content}, {field::Item}}},
        {SettingsAndReceiptsVersion, {Receipts, FirstReceiptFields, {field::ReceiptNumber, field::PaymentId}}, KeptKeysAndReceiptsVersion},
        {KeptKeysAndReceiptsVersion, receiptTable()},
    };
    return all;
}

} // namespace

const Table &receiptTable()
{
    static const Table receipts{Receipts, FirstReceiptFields + QStringList{
        field::School, field::Grade, field::Number, field::Name, field::Major, field::Semester, field::Date, field::Due, field::Paid, field::Capitals, field::Owed,
        field::Status, field::VoidedAt, field::VoidedBy, field::VoidReason}, {field::ReceiptNumber, field::PaymentId}};
    return receipts;
}

QList<Table> tablesAt(int version)
{
    QList<Table> held = tables();
    for (const LaterTable &later : laterTables()) {
        if (version >= later.since && version < later.until)
            held << later.table;
    }
    return held;
}

QList<Table> allTables()
{
    return tablesAt(latestVersion());
}

const QStringList &keyFieldsOf(const QString &table)
{
    static const QHash<QString, QStringList> keys = [] {
        QHash<QString, QStringList> all;
        for (const Table &t : allTables())
            all.insert(t.name, t.keys);
        return all;
    }();
    static const QStringList none;
    const auto found = keys.constFind(table);
    return found == keys.cend() ? none : *found;
}

bool hasField(const QString &table, const QString &field)
{
    return fieldsOf(table).contains(field.trimmed());
}

bool isDateField(const QString &field)
{
    static const QStringList dates = {field::Birth, field::Enrolled, field::Semester, field::ExamDate, field::Date};
    return dates.contains(field);
}

namespace {

using db::Engine;

// The fields the screens look rows up and sort by.
QList<QPair<QString, QString>> indexedFields()
{
    return {{Users, field::UserName}, {Classes, field::Grade}, {Archive, field::Number}, {Courses, field::Major}, {Grades, field::Number}, {Fees, field::Grade}};
}

// Version 1: the six tables with their key columns, and indexes on the fields the
// screens look rows up and sort by.
QList<Statement> createTables(Engine engine)
{
    QList<Statement> statements;
    for (const Table &t : tables()) {
        QStringList columns{dialect::reusableKeyColumn(engine)};
        // Every field keeps exactly what was typed (科目分数 too: "90.0" and "优" alike);
        // a statement that needs a score as a number says so itself.
        for (const QString &field : t.fields)
            columns << dialect::textColumn(field, engine);
        statements << Statement(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                                    .arg(t.name, columns.join(QStringLiteral(", "))));
    }
    for (const auto &[table, field] : indexedFields())
        statements << Statement(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2 ON %1 (%2)").arg(table, field));
    return statements;
}

// Version 2: a server's indexes end in the key, as a file's always do, so that rows in the
// order of a field come in the file's order (ties by key) straight from the index: a grid's
// first rows then need no sort of the whole table.
QList<Statement> indexesEndInTheKey(Engine engine)
{
    QList<Statement> statements;
    if (engine == Engine::File)
        return statements;
    for (const auto &[table, field] : indexedFields()) {
        statements << Statement(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2_id ON %1 (%2, id)").arg(table, field))
                   << Statement(QStringLiteral("DROP INDEX IF EXISTS %1_%2").arg(table, field));
    }
    return statements;
}

// Version 3: the trail of who changed what (records/audit). 序号 numbers the entries without a
// gap, each entry's 校验值 chains it to the one before; entries are appended one at a time, so
// their rows' keys run in their order, which the trail is read in. In a file an entry is the one
// page its row is appended to, as every write syncs the pages it changed; a server keeps 序号
// unique as well and the entries by date.
QList<Statement> auditTrail(Engine engine)
{
    const bool server = engine == Engine::Server;
    QStringList columns{dialect::reusableKeyColumn(engine), QStringLiteral("序号 BIGINT NOT NULL") + (server ? QStringLiteral(" UNIQUE") : QString())};
    for (const QString &field : auditTable().fields.mid(1))
        columns << dialect::textColumn(field, engine);
    QList<Statement> statements{
        Statement(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(AuditLog, columns.join(QStringLiteral(", "))))};
    if (server)
        statements << Statement(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_时间 ON %1 (时间, 序号)").arg(AuditLog));
    return statements;
}

// Version 4: the settings every PC shares, and the receipts printed. An item is set once, a
// receipt number is given once, and a payment has one receipt (a reprint shows its number).
// And the arrears list's indexes.
QList<Statement> settingsAndReceipts(Engine engine)
{
    QList<Statement> statements;
    for (const LaterTable &later : laterTables()) {
        if (later.since != SettingsAndReceiptsVersion)
            continue;
        QStringList columns{dialect::reusableKeyColumn(engine)};
        for (const QString &field : later.table.fields) {
            columns << (field == u"交费编号" ? field + QStringLiteral(" BIGINT NOT NULL")
                                                           : dialect::textColumn(field, engine) + QStringLiteral(" NOT NULL"));
        }
        statements << Statement(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                                    .arg(later.table.name, columns.join(QStringLiteral(", "))));
    }
    const QList<QPair<QString, QString>> unique = {{Settings, "项目"}, {Receipts, "收据编号"}, {Receipts, "交费编号"}};
    for (const auto &[table, field] : unique)
        statements << Statement(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1_%2 ON %1 (%2)").arg(table, field));
    // The arrears list reads the payments owing a plain sum in its order and counts them by
    // major, and reads those whose amount is not plain text apart: each from an index of its
    // own, neither with a pass over every payment.
    const QString fen = dialect::plainFen(QStringLiteral("本次欠费"), engine);
    statements << Statement(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_欠费 ON %1 ((%2), (%3), 学号, id, 本次欠费) WHERE %4 > 0")
                                .arg(Fees, dialect::orEmpty(QStringLiteral("年级")), dialect::orEmpty(QStringLiteral("专业")), fen))
               << Statement(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_欠费金额 ON %1 (id) WHERE %2 IS NULL").arg(Fees, fen));
    return statements;
}

// Version 5: the arrears list's counts by major from an index of the grade and major alone,
// which a server reads without visiting the rows (the first index holds them only as
// expressions, which it cannot give back).
QList<Statement> arrearsCounts(Engine engine)
{
    return {Statement(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_欠费笔数 ON %1 (年级, 专业) WHERE %2 > 0")
                          .arg(Fees, dialect::plainFen(QStringLiteral("本次欠费"), engine)))};
}

// Version 6: a key is never given twice, and a receipt keeps what it printed.
// A file gave a deleted row's key to the next row added, so that a receipt of a deleted
// payment passed to the next payment: its tables are made again, their keys counted from the
// highest ever given (a payment's from the highest any receipt names, too). A server's never
// went back. A receipt holds its whole content and whether it is still valid; a payment has at
// most one valid receipt, and one voided keeps its number.
void keysKeptAndReceiptsKept(const QSqlDatabase &database, Engine engine)
{
    const QStringList added = receiptTable().fields.mid(FirstReceiptFields.size());
    const auto addedColumn = [engine](const QString &field) {
        return dialect::textColumn(field, engine)
               + (field == u"状态" ? QStringLiteral(" NOT NULL DEFAULT '有效'") : QStringLiteral(" NOT NULL DEFAULT ''"));
    };
    if (engine == Engine::Server) {
        for (const QString &field : added)
            db::execute(Statement(QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2").arg(Receipts, addedColumn(field))),
                        database);
    } else {
        for (const Table &table : tablesAt(KeptKeysAndReceiptsVersion - 1)) {
            QStringList indexes;
            for (const QSqlRecord &row :
                 db::records(Statement(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                                      "AND sql IS NOT NULL ORDER BY name"),
                                       {table.name}),
                             database))
                indexes << row.value(0).toString();
            // The columns as the steps before made them, but the key.
            QStringList columns{dialect::keyColumn(engine)};
            QStringList copied{IdField};
            for (const QSqlRecord &row :
                 db::records(Statement(QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?) WHERE pk = 0 ORDER BY cid"),
                                       {table.name}),
                             database)) {
                const QString name = row.value(0).toString();
                columns << QStringLiteral("%1 %2%3").arg(name, row.value(1).toString(),
                                                         row.value(2).toInt() ? QStringLiteral(" NOT NULL") : QString());
                copied << name;
            }
            if (table.name == Receipts) {
                for (const QString &field : added) {
                    if (!copied.contains(field))
                        columns << addedColumn(field);
                }
            }
            const QString before = QStringLiteral("morvane_before_6");
            db::execute(Statement(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table.name, before)), database);
            db::execute(Statement(QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(QStringLiteral(", ")))),
                        database);
            db::execute(Statement(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY %4")
                                      .arg(table.name, copied.join(QStringLiteral(", ")), before, IdField)),
                        database);
            db::execute(Statement(QStringLiteral("DROP TABLE %1").arg(before)), database);
            for (const QString &index : std::as_const(indexes))
                db::execute(Statement(index), database);
        }
        // No payment is given the key a receipt names.
        db::execute(Statement(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, 0 WHERE NOT EXISTS "
                                             "(SELECT 1 FROM sqlite_sequence WHERE name = ?)"),
                              {Fees, Fees}),
                    database);
        db::execute(Statement(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, (SELECT COALESCE(max(交费编号), 0) FROM %1)) "
                                             "WHERE name = ?")
                                  .arg(Receipts),
                              {Fees}),
                    database);
    }
    db::execute(Statement(QStringLiteral("DROP INDEX IF EXISTS %1_交费编号").arg(Receipts)), database);
    db::execute(Statement(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1_有效 ON %1 (交费编号) WHERE 状态 = '有效'").arg(Receipts)),
                database);
    // The receipts given before get their content: the records' part of the step (Upgrades).
}

// The identity's key in MetaTable.
const QString IdentityKey = QStringLiteral("database_id");

// The step that makes the trail witnessable (TrailWitnessVersion): the database gets its
// identity, which PCs keep their witnesses of its trail under (records/witness), in MetaTable on
// either engine. On a server the program's role may then add to the trail and read it, never
// change it: the owner (who runs the migrations) is refused by triggers, every other role that
// was given the table keeps or gets SELECT and INSERT only, and clerks' entries queue on a lock
// table instead of locking the trail, which needs the right to change it.
QList<Statement> trailWitness(Engine engine)
{
    QList<Statement> statements{
        Statement(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (key TEXT PRIMARY KEY, value TEXT NOT NULL)").arg(MetaTable)),
        Statement(QStringLiteral("INSERT INTO %1 (key, value) VALUES (?, ?) ON CONFLICT (key) DO NOTHING").arg(MetaTable),
                  {IdentityKey, QUuid::createUuid().toString(QUuid::WithoutBraces)})};
    if (engine == Engine::File)
        return statements;
    statements << Statement(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ()").arg(TrailLock))
               << Statement(QStringLiteral(
                      "CREATE OR REPLACE FUNCTION morvane_trail_append_only() RETURNS trigger LANGUAGE plpgsql AS $$ "
                      "BEGIN RAISE EXCEPTION '操作记录只能增加，不能修改或删除。' USING ERRCODE = '42501'; END $$"))
               << Statement(QStringLiteral("DROP TRIGGER IF EXISTS morvane_trail_rows ON %1").arg(AuditLog))
               << Statement(QStringLiteral("CREATE TRIGGER morvane_trail_rows BEFORE UPDATE OR DELETE ON %1 "
                                           "FOR EACH ROW EXECUTE FUNCTION morvane_trail_append_only()")
                                .arg(AuditLog))
               << Statement(QStringLiteral("DROP TRIGGER IF EXISTS morvane_trail_truncate ON %1").arg(AuditLog))
               << Statement(QStringLiteral("CREATE TRIGGER morvane_trail_truncate BEFORE TRUNCATE ON %1 "
                                           "FOR EACH STATEMENT EXECUTE FUNCTION morvane_trail_append_only()")
                                .arg(AuditLog));
    // Every role but the owner that holds a right on the trail: read and add only. The trail's
    // identity is the owner's alone to change.
    statements << Statement(QStringLiteral(
        "DO $$ DECLARE r record; BEGIN "
        "REVOKE UPDATE, DELETE, TRUNCATE ON %1, %2 FROM PUBLIC; "
        "FOR r IN SELECT DISTINCT a.grantee::regrole::text AS name FROM pg_class c, aclexplode(c.relacl) a "
        "WHERE c.oid = '%1'::regclass AND a.grantee <> c.relowner AND a.grantee <> 0 LOOP "
        "EXECUTE format('REVOKE UPDATE, DELETE, TRUNCATE ON %1, %2 FROM %s', r.name); "
        "EXECUTE format('GRANT SELECT, INSERT ON %1 TO %s', r.name); "
        "EXECUTE format('GRANT SELECT ON %2 TO %s', r.name); "
        "EXECUTE format('GRANT SELECT, UPDATE ON %3 TO %s', r.name); "
        "END LOOP; END $$")
                                .arg(AuditLog, MetaTable, TrailLock));
    return statements;
}

using Step = std::function<void(const QSqlDatabase &, Engine)>;

// A step that is a list of statements.
Step statements(QList<Statement> (*make)(Engine))
{
    return [make](const QSqlDatabase &database, Engine engine) {
        for (const Statement &statement : make(engine))
            db::execute(statement, database);
    };
}

// Numbered migrations: entry i brings version i to version i + 1.
const QList<Step> &migrations()
{
    static const QList<Step> steps = {statements(createTables),        statements(indexesEndInTheKey),
                                      statements(auditTrail),          statements(settingsAndReceipts),
                                      statements(arrearsCounts),       keysKeptAndReceiptsKept,
                                      statements(trailWitness)};
    return steps;
}

Upgrades &installed()
{
    static Upgrades upgrades;
    return upgrades;
}

// Runs the migrations that bring version `from` to version `to`, each step with the records'
// part of it.
void runMigrations(const QSqlDatabase &database, Engine engine, int from, int to)
{
    if (from >= to)
        return;
    if (!installed().afterStep)
        throw DbError(QStringLiteral("程序没有准备好更新数据库的步骤，数据库没有改动。"));
    for (int v = from; v < to && v < int(migrations().size()); ++v) {
        migrations().at(v)(database, engine);
        installed().afterStep(database, v + 1);
    }
}

int pragma(const QString &name, const QSqlDatabase &database)
{
    QSqlQuery query = db::run(Statement(QStringLiteral("PRAGMA %1").arg(name)), database);
    return query.next() ? query.value(0).toInt() : 0;
}

// The column names of a table of ours in a file, hidden ones too.
QStringList columnsOf(const QSqlDatabase &file, const QString &table)
{
    QStringList columns;
    for (const QSqlRecord &row : db::records(Statement(QStringLiteral("PRAGMA table_xinfo(%1)").arg(table)), file))
        columns << row.value(1).toString();
    return columns;
}

// A file that holds tables but no mark of ours: a file this program made before it marked
// its files (its six tables, version 1) is ours; anything else belongs to another program.
bool madeByAnEarlierBuild(const QSqlDatabase &database)
{
    if (pragma(QStringLiteral("user_version"), database) != 1)
        return false;
    for (const Table &table : tables()) {
        if (columnsOf(database, table.name) != QStringList{IdField} + table.fields)
            return false;
    }
    return true;
}

Mark fileMark(const QSqlDatabase &database)
{
    Mark mark;
    mark.application = pragma(QStringLiteral("application_id"), database);
    mark.version = pragma(QStringLiteral("user_version"), database);
    mark.empty = !db::exists(Statement(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1")), database);
    mark.earlierBuild = mark.application == 0 && !mark.empty && madeByAnEarlierBuild(database);
    return mark;
}

// A server database has no header to mark: the program keeps its mark in a table.
Mark serverMark(const QSqlDatabase &database)
{
    Mark mark;
    const QList<QSqlRecord> names = db::records(
        Statement(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()")),
        database);
    mark.empty = names.isEmpty();
    const bool marked = std::any_of(names.begin(), names.end(),
                                    [](const QSqlRecord &row) { return row.value(0).toString() == MetaTable; });
    if (!marked)
        return mark;
    for (const QSqlRecord &row :
         db::records(Statement(QStringLiteral("SELECT key, value FROM %1").arg(MetaTable)), database)) {
        if (row.value(0).toString() == QLatin1String("application_id"))
            mark.application = row.value(1).toInt();
        else if (row.value(0).toString() == QLatin1String("schema_version"))
            mark.version = row.value(1).toInt();
    }
    return mark;
}

void writeMark(const QSqlDatabase &database, int version)
{
    if (db::engineOf(database) == Engine::File) {
        db::execute(Statement(QStringLiteral("PRAGMA user_version = %1").arg(version)), database);
        db::execute(Statement(QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId)), database);
        return;
    }
    db::execute(Statement(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (key TEXT PRIMARY KEY, value TEXT NOT NULL)")
                              .arg(MetaTable)),
                database);
    const QList<QPair<QString, QVariant>> values = {{QStringLiteral("application_id"), QString::number(ApplicationId)},
                                                    {QStringLiteral("schema_version"), QString::number(version)}};
    for (const auto &[key, value] : values) {
        db::execute(Statement(QStringLiteral("INSERT INTO %1 (key, value) VALUES (?, ?) "
                                             "ON CONFLICT (key) DO UPDATE SET value = excluded.value")
                                  .arg(MetaTable),
                              {key, value}),
                    database);
    }
}

// One object of a file's schema, as sqlite_master lists it.
struct FileObject
{
    QString type; // table, index, trigger, view
    QString name;
    QString table; // the table it belongs to
    QString sql;
};

QList<FileObject> objectsOf(const QSqlDatabase &file)
{
    QList<FileObject> objects;
    for (const QSqlRecord &row :
         db::records(Statement(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master")), file))
        objects.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                        row.value(3).toString().simplified()});
    return objects;
}

const FileObject *findObject(const QList<FileObject> &objects, const FileObject &object)
{
    for (const FileObject &candidate : objects) {
        if (candidate.type == object.type && candidate.name == object.name)
            return &candidate;
    }
    return nullptr;
}

// A name from a file as the user reads it in a message: short, printable.
QString shownName(const QString &name)
{
    QString shown = name.simplified();
    shown.removeIf([](QChar c) { return !c.isPrint(); });
    return shown.size() > 40 ? shown.left(40) + QStringLiteral("…") : shown;
}

QString kindOf(const FileObject &object)
{
    if (object.type == QLatin1String("table"))
        return QStringLiteral("表 ") + shownName(object.name);
    if (object.type == QLatin1String("index"))
        return QStringLiteral("索引 %1（表 %2）").arg(shownName(object.name), shownName(object.table));
    if (object.type == QLatin1String("trigger"))
        return QStringLiteral("触发器 %1（表 %2）").arg(shownName(object.name), shownName(object.table));
    if (object.type == QLatin1String("view"))
        return QStringLiteral("视图 ") + shownName(object.name);
    return shownName(object.type) + QLatin1Char(' ') + shownName(object.name);
}

// What differs between a table of ours and the file's table of the same name.
QStringList tableDifferences(const QSqlDatabase &ours, const QSqlDatabase &file, const FileObject &table)
{
    const QStringList expected = columnsOf(ours, table.name);
    const QStringList found = columnsOf(file, table.name);
    QStringList missing;
    QStringList extra;
    for (const QString &column : expected) {
        if (!found.contains(column))
            missing << shownName(column);
    }
    for (const QString &column : found) {
        if (!expected.contains(column))
            extra << shownName(column);
    }
    QStringList differences;
    if (!missing.isEmpty())
        differences << QStringLiteral("表 %1 缺少列 %2").arg(shownName(table.name), missing.join(QStringLiteral("、")));
    if (!extra.isEmpty())
        differences << QStringLiteral("表 %1 多出列 %2").arg(shownName(table.name), extra.join(QStringLiteral("、")));
    return differences;
}

} // namespace

QStringList differencesFromOurFile(const QSqlDatabase &file, int version)
{
    // What the migrations make at that version, made again in memory.
    const db::OtherFile made(QStringLiteral(":memory:"));
    runMigrations(made.database(), Engine::File, 0, version);
    const QList<FileObject> ours = objectsOf(made.database());
    const QList<FileObject> theirs = objectsOf(file);
    QStringList differences;
    for (const FileObject &object : ours) {
        const FileObject *found = findObject(theirs, object);
        if (!found) {
            differences << QStringLiteral("缺少") + kindOf(object);
            continue;
        }
        QStringList columns;
        if (object.type == QLatin1String("table"))
            columns = tableDifferences(made.database(), file, object);
        if (!columns.isEmpty())
            differences << columns;
        else if (found->sql != object.sql || found->table != object.table)
            differences << kindOf(object) + QStringLiteral(" 的定义与本程序的不同");
    }
    for (const FileObject &object : theirs) {
        if (!findObject(ours, object))
            differences << QStringLiteral("多余的") + kindOf(object);
    }
    return differences;
}

Mark readMark(const QSqlDatabase &database)
{
    return db::engineOf(database) == Engine::File ? fileMark(database) : serverMark(database);
}

void setUpgrades(const Upgrades &upgrades)
{
    installed() = upgrades;
}

const Upgrades &upgrades()
{
    return installed();
}

int keptReceiptsVersion()
{
    return KeptKeysAndReceiptsVersion;
}

int latestVersion()
{
    return int(migrations().size());
}

bool needsUpgrade(const Mark &mark)
{
    return !mark.empty && mark.version < latestVersion()
           && (mark.application == ApplicationId || mark.earlierBuild);
}

void makeAtVersion(const QSqlDatabase &file, int version)
{
    db::Transaction transaction(db::Transaction::Ordinary, file);
    runMigrations(file, Engine::File, 0, version);
    writeMark(file, version);
    transaction.commit();
}

void migrate(const QSqlDatabase &database)
{
    Mark mark = readMark(database);
    if (mark.version >= latestVersion() && mark.application == ApplicationId)
        return;
    const Engine engine = db::engineOf(database);
    db::Transaction transaction(db::Transaction::Ordinary, database);
    if (engine == Engine::Server) {
        // Another PC may be making the same new database: one waits for the other, then
        // finds it made.
        db::execute(Statement(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(ApplicationId)), database);
        mark = readMark(database);
        if (mark.version >= latestVersion() && mark.application == ApplicationId)
            return;
    }
    runMigrations(database, engine, mark.version, latestVersion());
    writeMark(database, latestVersion());
    transaction.commit();
}

bool keepsIdentity(int version)
{
    return version >= TrailWitnessVersion;
}

QString identityOf(const QSqlDatabase &database)
{
    if (!keepsIdentity(readMark(database).version))
        return {};
    QSqlQuery query = db::run(Statement(QStringLiteral("SELECT value FROM %1 WHERE key = ?").arg(MetaTable), {IdentityKey}),
                              database);
    return query.next() ? query.value(0).toString() : QString();
}

void setIdentity(const QSqlDatabase &database, const QString &identity)
{
    db::execute(Statement(QStringLiteral("INSERT INTO %1 (key, value) VALUES (?, ?) "
                                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value")
                              .arg(MetaTable),
                          {IdentityKey, identity}),
                database);
}

void prepareConnection(const QSqlDatabase &database)
{
    // Readers never block the writer (an open grid, a backup), and a commit is one append
    // to the log. Best effort: a read-only file keeps its journal.
    if (db::engineOf(database) == Engine::File) {
        QSqlQuery(database).exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        return;
    }
    db::execute(Statement(serverSessionSettings()), database);
}

QString serverSessionSettings()
{
    // As a file waits for another program's lock, a clerk waits as long for another's
    // transaction, then is told.
    return QStringLiteral("SET lock_timeout = %1").arg(db::WaitForOthersMs);
}

void finishConnection(const QSqlDatabase &database)
{
    // Everything back into the one file, so that it can be copied alone.
    if (db::engineOf(database) == Engine::File)
        QSqlQuery(database).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

} // namespace schema
