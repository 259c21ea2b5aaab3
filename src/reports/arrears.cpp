#include "reports/arrears.h"

#include "engine/dialect.h"
#include "records/money.h"
#include "engine/schema.h"
#include "engine/sql.h"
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
// The same expressions as the index the list is read from (engine/schema).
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

// The records of a statement that the list's index answers (counts or sums by major). A
// server's planner costs the amount's test as cheap and would rather test every payment of the
// table than read the index's entries; for such a statement it is told not to scan the table.
QList<QSqlRecord> fromTheIndex(const Statement &statement)
{
    if (db::engine() != db::Engine::Server)
        return db::records(statement);
    db::Transaction transaction(db::Transaction::Snapshot, db::connection(), QStringLiteral("SET LOCAL enable_seqscan = off"));
    const QList<QSqlRecord> records = db::records(statement);
    transaction.commit();
    return records;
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
            for (size_t i = majorStart; i < majorEnd; ++i) {
                const bool last = i + 1 == owing.size() && unreadable.empty();
                rows.append(listedRow(grade, major, i + 1 == majorEnd ? majorText : QString(),
                                      i + 1 == gradeEnd ? gradeText : QString(), last ? grandTotal : QString(),
                                      owing[i].texts));
            }
            majorStart = majorEnd;
        }
        gradeStart = gradeEnd;
    }
    const QString apart = apartText(unreadable.size());
    for (size_t i = 0; i < unreadable.size(); ++i)
        rows.append(apartRow(apart, i + 1 == unreadable.size() ? grandTotal : QString(), unreadable[i].texts));
    return rows;
}

// A major's run of rows in the list, counted by the engine.
struct Run
{
    QString grade;
    QString major;
    int first = 0; // its first row
    int count = 0;
};

// The totals of a list read by the engine, each summed when a footer first shows it: page one
// then needs no pass over every amount owed.
class Totals
{
public:
    Totals(std::vector<Run> runs, const ArrearsFilter &filter, size_t apart)
        : m_runs(std::move(runs)), m_sums(m_runs.size()), m_filter(filter), m_apart(apart)
    {
    }

    const std::vector<Run> &runs() const { return m_runs; }
    int owingCount() const { return m_runs.empty() ? 0 : m_runs.back().first + m_runs.back().count; }

    QString majorText(size_t run)
    {
        return QStringLiteral("%1 专业小计：").arg(m_runs[run].major) + totalText(sumOf(run));
    }
    QString gradeText(size_t run)
    {
        money::Sum sum;
        for (size_t i = run + 1; i-- > 0 && m_runs[i].grade == m_runs[run].grade;)
            sum.add(sumOf(i));
        for (size_t i = run + 1; i < m_runs.size() && m_runs[i].grade == m_runs[run].grade; ++i)
            sum.add(sumOf(i));
        return QStringLiteral("%1 年级小计：").arg(m_runs[run].grade) + totalText(sum);
    }
    QString grandTotal()
    {
        sumAll();
        money::Sum total;
        for (size_t i = 0; i < m_runs.size(); ++i)
            total.add(*m_sums[i]);
        return grandTotalText(total, m_apart);
    }

private:
    static money::Sum summed(const QVariant &text, int count)
    {
        bool fits = false;
        const qint64 fen = text.toString().toLongLong(&fits);
        money::Sum sum;
        sum.add(fits ? std::optional<qint64>(fen) : std::nullopt, count);
        return sum;
    }

    const money::Sum &sumOf(size_t run)
    {
        if (!m_sums[run]) {
            const QString fen = dialect::plainFen(QStringLiteral("本次欠费"));
            Statement statement = selection(QStringLiteral("CAST(SUM(%1) AS TEXT)").arg(fen), fen + QStringLiteral(" > 0"), m_filter);
            statement.append(QStringLiteral(" AND %1 = ? AND %2 = ?").arg(GradeKey, MajorKey), {m_runs[run].grade, m_runs[run].major});
            const QList<QSqlRecord> sums = fromTheIndex(statement);
            m_sums[run] = summed(sums.isEmpty() ? QVariant() : sums.first().value(0), m_runs[run].count);
        }
        return *m_sums[run];
    }

    // Every major's sum in one pass, for the grand total.
    void sumAll()
    {
        if (std::all_of(m_sums.begin(), m_sums.end(), [](const auto &sum) { return sum.has_value(); }))
            return;
        const QString fen = dialect::plainFen(QStringLiteral("本次欠费"));
        Statement statement = selection(QStringLiteral("%1, %2, CAST(SUM(%3) AS TEXT)").arg(GradeKey, MajorKey, fen),
                                        fen + QStringLiteral(" > 0"), m_filter);
        statement.append(QStringLiteral(" GROUP BY %1, %2 ORDER BY %1, %2").arg(GradeKey, MajorKey));
        const QList<QSqlRecord> sums = fromTheIndex(statement);
        for (size_t run = 0; run < m_runs.size() && run < size_t(sums.size()); ++run)
            m_sums[run] = summed(sums.at(qsizetype(run)).value(2), m_runs[run].count);
    }

    std::vector<Run> m_runs;
    std::vector<std::optional<money::Sum>> m_sums;
    ArrearsFilter m_filter;
    size_t m_apart;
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

    // The others are counted by major by the engine; the rows are read as the pages showing
    // them are asked for, and a total is summed in whole fen when a footer shows it.
    // Counted by grade and major as stored, from their own index, then by the list's keys (a
    // missing grade or major and an empty one are one), in the engine's order of texts.
    Statement byStored = selection(QStringLiteral("年级, 专业, COUNT(*) AS n"), fen + QStringLiteral(" > 0"), filter);
    byStored.sql += QStringLiteral(" GROUP BY 年级, 专业");
    Statement groups = byStored;
    groups.sql = QStringLiteral("SELECT %1, %2, CAST(SUM(n) AS BIGINT) FROM (%3) AS stored GROUP BY %1, %2 ORDER BY %1, %2")
                     .arg(GradeKey, MajorKey, byStored.sql);
    std::vector<Run> runs;
    int owingCount = 0;
    for (const QSqlRecord &group : fromTheIndex(groups)) {
        const int count = group.value(2).toInt();
        runs.push_back(Run{group.value(0).toString(), group.value(1).toString(), owingCount, count});
        owingCount += count;
    }
    // A major's last row is followed by its footer, a grade's by both.
    QMap<int, int> groupEnds;
    for (size_t i = 0; i < runs.size(); ++i)
        groupEnds.insert(runs[i].first + runs[i].count - 1, i + 1 == runs.size() || runs[i + 1].grade != runs[i].grade ? 2 : 1);

    auto totals = std::make_shared<Totals>(std::move(runs), filter, unreadable.size());
    auto apart = std::make_shared<const std::vector<Payment>>(std::move(unreadable));
    const QString apartLine = apartText(apart->size());
    const int rowCount = owingCount + int(apart->size());
    const Statement owing = inOrder(selection(columnList(), fen + QStringLiteral(" > 0"), filter));
    auto reader = std::make_shared<StatementReader>(owing, db::RowCursor(owing));
    RowSet rows(listFields(), rowCount, [=](int first, int count) {
        QList<QVariantList> listed;
        const std::vector<Run> &all = totals->runs();
        const int owed = qBound(0, owingCount - first, count);
        if (owed > 0) {
            const QList<QVariantList> read = reader->read(first, owed);
            for (int i = 0; i < owed; ++i) {
                const int row = first + i;
                // The major's run holding this row.
                const auto run = std::prev(std::upper_bound(all.begin(), all.end(), row,
                                                            [](int r, const Run &candidate) { return r < candidate.first; }));
                const size_t index = size_t(run - all.begin());
                QVariantList texts;
                if (i < read.size()) {
                    for (const QVariant &value : read.at(i))
                        texts << printedText(value);
                    const money::Amount amount = money::read(texts.value(OwedColumn).toString());
                    if (amount.fen)
                        texts[OwedColumn] = money::figures(*amount.fen);
                }
                const int ends = groupEnds.value(row, 0);
                listed << listedRow(run->grade, run->major, ends >= 1 ? totals->majorText(index) : QString(),
                                    ends >= 2 ? totals->gradeText(index) : QString(),
                                    row + 1 == rowCount ? totals->grandTotal() : QString(), texts);
            }
        }
        for (int row = qMax(first, owingCount); row < first + count && row - owingCount < int(apart->size()); ++row)
            listed << apartRow(apartLine, row + 1 == rowCount ? totals->grandTotal() : QString(),
                               apart->at(row - owingCount).texts);
        return listed;
    });
    rows.groupEnds = groupEnds;
    return rows;
}

} // namespace reports
