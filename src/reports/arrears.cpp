#include "reports/arrears.h"

#include "data/dialect.h"
#include "data/money.h"
#include "data/schema.h"
#include "data/sql.h"
#include "reports/dat_main.h"
#include "reports/reportlayout.h"

#include <QSqlQuery>

#include <algorithm>
#include <memory>

#include <vector>

namespace reports {

namespace {

constexpr int Margin = 1134; // 2 cm
constexpr int Width = 11906 - 2 * Margin;
constexpr int Line = 280;

// The columns: field, caption, left, width, aligned right.
struct Column
{
    const char *field;
    const char *caption;
    int left;
    int width;
    bool right;
};
const Column Columns[] = {
    {"年级", "年级", 0, 850, false},           {"专业", "专业", 900, 1350, false},
    {"学号", "学号", 2300, 1250, false},       {"姓名", "姓名", 3600, 1000, false},
    {"学期", "学期", 4650, 1150, false},       {"本学期应交费用", "应交费用", 5850, 1200, true},
    {"实际交费", "实际交费", 7100, 1200, true}, {"本次欠费", "本次欠费", 8350, Width - 8350, true},
};

Qt::Alignment alignmentOf(const Column &column)
{
    return (column.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

Band totalBand(const QString &section, const QString &field, int height, bool bold)
{
    return Band{section, height,
                {Box{QStringLiteral("txt") + field, 0, height - Line, Width, Line, {}, field,
                     FontSpec{QStringLiteral("宋体"), 9, bold}, Qt::AlignRight | Qt::AlignVCenter}}};
}

// One payment of the list: its printed texts, and what it owes.
struct Payment
{
    QVariantList texts; // in the order of Columns
    qint64 owed = 0;
};

QString totalText(const money::Sum &sum)
{
    return sum.overflowed() ? QStringLiteral("%1 笔，欠费合计超出可计算的范围").arg(sum.count())
                            : QStringLiteral("%1 笔，欠费 %2 元").arg(sum.count()).arg(money::figures(sum.fen()));
}

QString columnList()
{
    QStringList fields;
    for (const Column &column : Columns)
        fields << QString::fromUtf8(column.field);
    return fields.join(QStringLiteral(", "));
}

// A missing grade or major sorts and groups as an empty one, as it prints.
// The same expressions as the index the list is read from (data/schema).
const QString GradeKey = dialect::orEmpty(QStringLiteral("年级"));
const QString MajorKey = dialect::orEmpty(QStringLiteral("专业"));

// SELECT `what` of the payments meeting `condition` and the filter.
Statement selection(const QString &what, const QString &condition, const ArrearsFilter &filter)
{
    Statement statement(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(what, schema::Fees, condition));
    if (!filter.grade.trimmed().isEmpty()) {
        statement.sql += QStringLiteral(" AND 年级 = ?");
        statement.values << filter.grade.trimmed();
    }
    if (!filter.major.trimmed().isEmpty()) {
        statement.sql += QStringLiteral(" AND 专业 = ?");
        statement.values << filter.major.trimmed();
    }
    if (filter.semester) {
        statement.sql += QStringLiteral(" AND 学期 = ?");
        statement.values << dialect::dateValue(*filter.semester);
    }
    return statement;
}

// The list's order: grade, major, number.
Statement inOrder(Statement statement)
{
    statement.sql += QStringLiteral(" ORDER BY %1, %2, 学号, id").arg(GradeKey, MajorKey);
    return statement;
}

Payment paymentOf(const QSqlQuery &query)
{
    Payment payment;
    for (int i = 0; i < int(std::size(Columns)); ++i)
        payment.texts << printedText(query.value(i));
    return payment;
}

constexpr int OwedColumn = int(std::size(Columns)) - 1;

QStringList listFields()
{
    QStringList fields{"组年级", "组专业", "专业小计", "年级小计", "总计"};
    for (const Column &column : Columns)
        fields << QString::fromUtf8(column.field);
    return fields;
}

QString grandTotalText(const money::Sum &total, size_t unreadable)
{
    QString text = QStringLiteral("总计：") + totalText(total);
    if (unreadable > 0)
        text += QStringLiteral("；另有 %1 笔%2，未计入").arg(unreadable).arg(UnreadableAmounts);
    return text;
}

QString apartText(size_t unreadable)
{
    return QStringLiteral("以上 %1 笔的本次欠费不是有效的金额（%2），未计入合计").arg(unreadable).arg(UnreadableAmounts);
}

// A row of the list; the group keys set the owing rows ("1…") apart from those listed at
// the end ("2").
QVariantList listedRow(const QString &grade, const QString &major, const QString &majorText, const QString &gradeText,
                       const QString &grandTotal, const QVariantList &texts)
{
    return QVariantList{QStringLiteral("1") + grade, QStringLiteral("1") + major, majorText, gradeText, grandTotal}
           + texts;
}

QVariantList apartRow(const QString &apart, const QString &grandTotal, const QVariantList &texts)
{
    return QVariantList{QStringLiteral("2"), QStringLiteral("2"), QString(), apart, grandTotal} + texts;
}

// Every payment that may owe read here and summed in whole fen: for the lists holding an
// amount owed typed otherwise than as plain decimal text ("1,250.50", "１２３").
RowSet listedHere(const ArrearsFilter &filter)
{
    std::vector<Payment> owing;
    std::vector<Payment> unreadable;
    // A payment settled is most often typed "0": left out at once, the others are read.
    QSqlQuery query =
        db::run(inOrder(selection(columnList(), QStringLiteral("(本次欠费 IS NULL OR 本次欠费 <> '0')"), filter)));
    while (query.next()) {
        Payment payment = paymentOf(query);
        const money::Amount owed = money::read(payment.texts.at(OwedColumn).toString());
        if (!owed.fen) {
            unreadable.push_back(std::move(payment));
            continue;
        }
        if (*owed.fen <= 0)
            continue;
        payment.owed = *owed.fen;
        payment.texts[OwedColumn] = money::figures(*owed.fen);
        owing.push_back(std::move(payment));
    }

    RowSet rows;
    rows.fields = listFields();
    money::Sum total;
    for (const Payment &payment : owing)
        total.add(payment.owed);
    const QString grandTotal = grandTotalText(total, unreadable.size());

    // Each grade and each major is a run of rows: its totals are known once the run ends.
    for (size_t gradeStart = 0; gradeStart < owing.size();) {
        const QString grade = owing[gradeStart].texts.at(0).toString();
        size_t gradeEnd = gradeStart;
        money::Sum gradeSum;
        while (gradeEnd < owing.size() && owing[gradeEnd].texts.at(0).toString() == grade)
            gradeSum.add(owing[gradeEnd++].owed);
        const QString gradeText = QStringLiteral("%1 年级小计：").arg(grade) + totalText(gradeSum);
        for (size_t majorStart = gradeStart; majorStart < gradeEnd;) {
            const QString major = owing[majorStart].texts.at(1).toString();
            size_t majorEnd = majorStart;
            money::Sum majorSum;
            while (majorEnd < gradeEnd && owing[majorEnd].texts.at(1).toString() == major)
                majorSum.add(owing[majorEnd++].owed);
            const QString majorText = QStringLiteral("%1 专业小计：").arg(major) + totalText(majorSum);
            for (size_t i = majorStart; i < majorEnd; ++i)
                rows.append(listedRow(grade, major, majorText, gradeText, grandTotal, owing[i].texts));
            majorStart = majorEnd;
        }
        gradeStart = gradeEnd;
    }
    const QString apart = apartText(unreadable.size());
    for (const Payment &payment : unreadable)
        rows.append(apartRow(apart, grandTotal, payment.texts));
    return rows;
}

// A major's run of rows in the list, counted and summed by the engine.
struct Run
{
    QString grade;
    QString major;
    int first = 0; // its first row
    money::Sum sum;
    QString majorText;
    QString gradeText;
};

} // namespace

const ReportDefinition &Dat_QianFeiMD()
{
    static const ReportDefinition definition = [] {
        ReportDefinition d;
        d.name = QStringLiteral("Dat_QianFeiMD");
        d.windowCaption = QStringLiteral("欠费名单");
        d.windowWidth = 11000;
        d.windowHeight = 8000;
        d.reportWidth = Width;
        d.leftMargin = d.rightMargin = Margin;
        d.reportHeader = Band{QStringLiteral("ReportHeader"), 700,
                              {Box{QStringLiteral("lblTitle"), 0, 0, Width, 570, QStringLiteral("欠费名单"), {}, TitleFont,
                                   Qt::AlignHCenter | Qt::AlignVCenter}}};
        d.pageHeader.section = QStringLiteral("PageHeader");
        d.pageHeader.height = 360;
        d.detail.section = QStringLiteral("Detail");
        d.detail.height = Line;
        for (const Column &column : Columns) {
            const QString field = QString::fromUtf8(column.field);
            d.pageHeader.boxes << Box{QStringLiteral("lbl") + field, column.left, 0, column.width, Line,
                                      QString::fromUtf8(column.caption), {}, FontSpec{QStringLiteral("宋体"), 9, true},
                                      alignmentOf(column)};
            d.detail.boxes << Box{QStringLiteral("txt") + field, column.left, 0, column.width, Line, {}, field,
                                  ReportFont, alignmentOf(column)};
        }
        d.pageFooter = Band{QStringLiteral("PageFooter"), 360, {}};
        d.reportFooter = totalBand(QStringLiteral("ReportFooter"), QStringLiteral("总计"), 480, true);
        d.groups = {Group{QStringLiteral("组年级"), totalBand(QStringLiteral("GradeFooter"), QStringLiteral("年级小计"), 400, true)},
                    Group{QStringLiteral("组专业"), totalBand(QStringLiteral("MajorFooter"), QStringLiteral("专业小计"), Line, false)}};
        return d;
    }();
    return definition;
}

RowSet arrearsRows(const ArrearsFilter &filter)
{
    const QString fen = dialect::plainFen(QStringLiteral("本次欠费"));
    // The amounts owed that are not plain decimal text are few: read here. Those that are not
    // sums are listed apart; a sum typed otherwise makes the whole list read here.
    std::vector<Payment> unreadable;
    {
        QSqlQuery others = db::run(inOrder(selection(
            columnList(), fen + QStringLiteral(" IS NULL"), filter)));
        while (others.next()) {
            Payment payment = paymentOf(others);
            const money::Amount owed = money::read(payment.texts.at(OwedColumn).toString());
            if (!owed.fen)
                unreadable.push_back(std::move(payment));
            else if (*owed.fen > 0)
                return listedHere(filter);
        }
    }

    // The others are counted and summed by major by the engine, in whole fen; the rows are
    // read as the pages showing them are asked for.
    Statement groups = selection(QStringLiteral("%1, %2, COUNT(*), CAST(SUM(%3) AS TEXT)").arg(GradeKey, MajorKey, fen),
                                 fen + QStringLiteral(" > 0"), filter);
    groups.sql += QStringLiteral(" GROUP BY %1, %2 ORDER BY %1, %2").arg(GradeKey, MajorKey);
    std::vector<Run> runs;
    money::Sum total;
    int owingCount = 0;
    {
        QSqlQuery query = db::run(groups);
        while (query.next()) {
            Run run{query.value(0).toString(), query.value(1).toString(), owingCount, {}, {}, {}};
            bool fits = false;
            const qint64 sum = query.value(3).toString().toLongLong(&fits);
            const int count = query.value(2).toInt();
            run.sum.add(fits ? std::optional<qint64>(sum) : std::nullopt, count);
            run.majorText = QStringLiteral("%1 专业小计：").arg(run.major) + totalText(run.sum);
            total.add(run.sum);
            owingCount += count;
            runs.push_back(std::move(run));
        }
    }
    QMap<int, int> groupEnds;
    for (size_t gradeStart = 0; gradeStart < runs.size();) {
        size_t gradeEnd = gradeStart;
        money::Sum gradeSum;
        while (gradeEnd < runs.size() && runs[gradeEnd].grade == runs[gradeStart].grade)
            gradeSum.add(runs[gradeEnd++].sum);
        const QString gradeText = QStringLiteral("%1 年级小计：").arg(runs[gradeStart].grade) + totalText(gradeSum);
        for (size_t i = gradeStart; i < gradeEnd; ++i) {
            runs[i].gradeText = gradeText;
            const int last = (i + 1 < runs.size() ? runs[i + 1].first : owingCount) - 1;
            groupEnds.insert(last, i + 1 == gradeEnd ? 2 : 1);
        }
        gradeStart = gradeEnd;
    }

    auto shared = std::make_shared<const std::vector<Run>>(std::move(runs));
    auto apart = std::make_shared<const std::vector<Payment>>(std::move(unreadable));
    const QString grandTotal = grandTotalText(total, apart->size());
    const QString apartLine = apartText(apart->size());
    const Statement owing = inOrder(selection(columnList(), fen + QStringLiteral(" > 0"), filter));
    auto reader = std::make_shared<StatementReader>(owing, db::RowCursor(owing));
    RowSet rows(listFields(), owingCount + int(apart->size()), [=](int first, int count) {
        QList<QVariantList> listed;
        const int owed = qBound(0, owingCount - first, count);
        if (owed > 0) {
            const QList<QVariantList> read = reader->read(first, owed);
            for (int i = 0; i < owed; ++i) {
                const int row = first + i;
                // The major's run holding this row.
                const auto run = std::prev(std::upper_bound(shared->begin(), shared->end(), row,
                                                            [](int r, const Run &candidate) { return r < candidate.first; }));
                QVariantList texts;
                if (i < read.size()) {
                    for (const QVariant &value : read.at(i))
                        texts << printedText(value);
                    const money::Amount amount = money::read(texts.value(OwedColumn).toString());
                    if (amount.fen)
                        texts[OwedColumn] = money::figures(*amount.fen);
                }
                listed << listedRow(run->grade, run->major, run->majorText, run->gradeText, grandTotal, texts);
            }
        }
        for (int row = qMax(first, owingCount); row < first + count && row - owingCount < int(apart->size()); ++row)
            listed << apartRow(apartLine, grandTotal, apart->at(row - owingCount).texts);
        return listed;
    });
    rows.groupEnds = groupEnds;
    return rows;
}

} // namespace reports
