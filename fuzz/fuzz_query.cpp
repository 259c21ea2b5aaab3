// The statements of the query screens, built from whatever is typed into their boxes: each
// is refused with a reason or runs on a real file; none may crash or fail in the engine.
#include "engine/database.h"
#include "engine/dberror.h"
#include "engine/query.h"
#include "engine/schema.h"
#include "engine/sql.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Blanks and look-alikes that a user may type around a name.
const QStringList Blanks{" ", "\t", "\r\n", QStringLiteral("\u3000"), QStringLiteral("\u00a0"),
                         QStringLiteral("\u2028"), QStringLiteral("\u200b"), QStringLiteral("\ufeff")};

// What the five query screens put before their conditions and their date range.
struct Screen
{
    // rangeHead is empty and dateFields is empty for screens without a date range; the date step
    // further down is skipped for those screens.
    QString table;
    QString conditionHead;
    QString rangeHead;
    QStringList operators;
    QStringList dateFields;
};

const QList<Screen> &screens()
{
    // The list is built once by the lambda and shared by every input. Courses is the one screen
    // whose range head lists columns instead of *.
    static const QList<Screen> all = [] {
        const auto head = [](const QString &table) { return QStringLiteral("select * from %1 where ").arg(table); };
        return QList<Screen>{
            {schema::Classes, head(schema::Classes), {}, query::EqualsAndLike, {}},
            {schema::Archive, head(schema::Archive), head(schema::Archive), query::EqualsAndLike, {"出生年月", "入学时间"}},
            {schema::Courses, head(schema::Courses),
             QStringLiteral("select id,专业,年级,学期,课程名称,教材,任课老师,课时,上课地点,课程性质,考试性质 from 课程表 where "),
             query::EqualsAndLike, {"学期"}},
            {schema::Grades, head(schema::Grades), head(schema::Grades), {"="}, {"学期", "考试时间"}},
            {schema::Fees, head(schema::Fees), {}, query::EqualsAndLike, {}},
        };
    }();
    return all;
}

QString anyText(FuzzedDataProvider &data, size_t length = 40)
{
    // fromUtf8 turns invalid byte sequences into replacement characters, so any bytes become some
    // text.
    return QString::fromUtf8(QByteArray::fromStdString(data.ConsumeRandomLengthString(length)));
}

QString blanks(FuzzedDataProvider &data)
{
    QString text;
    // Adds zero to two entries from Blanks, chosen independently, such as "\t" followed by the
    // ideographic space.
    for (int n = data.ConsumeIntegralInRange(0, 2); n > 0; --n)
        text += Blanks.value(data.ConsumeIntegralInRange<int>(0, Blanks.size() - 1));
    return text;
}

template<typename T>
T pick(FuzzedDataProvider &data, const QList<T> &list)
{
    // qMax keeps the range valid for an empty list. value() then returns a default T for index 0,
    // so an empty list gives an empty string.
    return list.value(data.ConsumeIntegralInRange<int>(0, qMax(0, int(list.size()) - 1)));
}

// Mostly a name of the table, sometimes of another table, sometimes anything.
QString fieldBox(FuzzedDataProvider &data, const QString &table)
{
    // Cases 0 and 1 make a field of the screen's own table twice as likely as either other case.
    switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:
    case 1:
        return blanks(data) + pick(data, schema::fieldsOf(table)) + blanks(data);
    case 2:
        // Adds id and * to another table's fields, so names that are valid elsewhere, or not
        // fields at all, reach the builder.
        return blanks(data) + pick(data, schema::fieldsOf(pick(data, schema::tables()).name) + QStringList{"id", "*"})
               + blanks(data);
    default:
        return anyText(data);
    }
}

QString operatorBox(FuzzedDataProvider &data)
{
    if (data.ConsumeBool())
        return blanks(data) + pick(data, QStringList{"=", "like", "LIKE", "<", "<>", "= ?"}) + blanks(data);
    return anyText(data, 8);
}

QString datePart(FuzzedDataProvider &data)
{
    switch (data.ConsumeIntegralInRange(0, 2)) {
    case 0:
        // Values such as -5 or 3000 fall outside any plausible day or month, so the range
        // builder's checks on numbers get exercised.
        return QString::number(data.ConsumeIntegralInRange(-5, 3000));
    case 1:
        return blanks(data) + QString::number(data.ConsumeIntegralInRange(0, 2100)) + blanks(data);
    default:
        return anyText(data, 10);
    }
}

// An accepted statement must run: a refusal by the engine is a fault of the builder.
void mustRun(const Statement &statement)
{
    // Every row is stepped through, so the whole result is read and not just the first row.
    try {
        QSqlQuery query = db::run(statement);
        while (query.next()) {
        }
    } catch (const DbError &error) {
        std::fprintf(stderr, "the engine refused an accepted statement:\n%s\n%s\n", qPrintable(describe(statement)),
                     qPrintable(error.text()));
        std::abort();
    }
    // Every typed value travels bound: as many placeholders as values.
    if (statement.sql.count(QLatin1Char('?')) != statement.values.size()) {
        std::fprintf(stderr, "placeholders and values differ:\n%s\n", qPrintable(describe(statement)));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The statics outlive this call, so the application and the temporary file last for all
    // inputs. One row each in three tables gives the statements something to match.
    static QCoreApplication application(*argc, *argv);
    static QTemporaryDir dir;
    db::open(dir.filePath(QStringLiteral("信息.db")));
    db::insertRow(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}});
    db::insertRow(schema::Archive, {{"学号", "S001"}, {"出生年月", "1985-03-01"}});
    db::insertRow(schema::Grades, {{"学号", "S001"}, {"科目分数", "90"}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    // Every input starts by picking one of the five screens.
    const Screen &screen = screens().at(data.ConsumeIntegralInRange<int>(0, screens().size() - 1));

    const query::Row first{fieldBox(data, screen.table), operatorBox(data), anyText(data)};
    const query::Row second{fieldBox(data, screen.table), operatorBox(data), anyText(data)};
    // The connector is chosen from the three values 0 to 2 of query::Connector.
    const auto connector = static_cast<query::Connector>(data.ConsumeIntegralInRange(0, 2));
    const query::Query built = query::build(screen.table, screen.conditionHead, first, second, connector, screen.operators);
    // Only accepted statements are run; a refusal with a reason is an allowed outcome.
    if (built.problem == query::Problem::None)
        mustRun(built.statement);
    // A refused operator is named to the user: never an empty one.
    if (built.problem == query::Problem::UnknownOperator && built.op.trimmed().isEmpty()) {
        std::fprintf(stderr, "an operator refused without a name\n");
        std::abort();
    }

    // Only the screens with date fields build a date-range statement.
    if (!screen.dateFields.isEmpty()) {
        // Half the time the field is one of the screen's date fields with blanks around it;
        // otherwise it is anything a field box may hold.
        const QString field = data.ConsumeBool() ? blanks(data) + pick(data, screen.dateFields) + blanks(data)
                                                 : fieldBox(data, screen.table);
        const query::DateRange range{field,
                                     {datePart(data), datePart(data), datePart(data)},
                                     {datePart(data), datePart(data), datePart(data)}};
        const query::RangeQuery ranged = query::dateRange(screen.rangeHead, screen.dateFields, range);
        if (ranged.problem == query::RangeProblem::None)
            mustRun(ranged.statement);
    }
    return 0;
}
