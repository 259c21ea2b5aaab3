#include "reports/arrears.h"

#include "data/dialect.h"
#include "data/money.h"
#include "data/schema.h"
#include "data/sql.h"
#include "reports/reportlayout.h"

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

Statement selection(const ArrearsFilter &filter)
{
    QStringList fields;
    for (const Column &column : Columns)
        fields << QString::fromUtf8(column.field);
    // A payment settled is most often typed "0": left out at once, the others are read.
    Statement statement(QStringLiteral("SELECT %1 FROM %2 WHERE (本次欠费 IS NULL OR 本次欠费 <> '0')")
                            .arg(fields.join(QStringLiteral(", ")), schema::Fees));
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
    statement.sql += QStringLiteral(" ORDER BY 年级, 专业, 学号, id");
    return statement;
}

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
    std::vector<Payment> owing;
    std::vector<Payment> unreadable;
    QSqlQuery query = db::run(selection(filter));
    const int owedColumn = int(std::size(Columns)) - 1;
    while (query.next()) {
        Payment payment;
        for (int i = 0; i < int(std::size(Columns)); ++i)
            payment.texts << printedText(query.value(i));
        const money::Amount owed = money::read(payment.texts.at(owedColumn).toString());
        if (!owed.fen) {
            unreadable.push_back(std::move(payment));
            continue;
        }
        if (*owed.fen <= 0)
            continue;
        payment.owed = *owed.fen;
        payment.texts[owedColumn] = money::figures(*owed.fen);
        owing.push_back(std::move(payment));
    }

    RowSet rows;
    rows.fields = QStringList{"组年级", "组专业", "专业小计", "年级小计", "总计"};
    for (const Column &column : Columns)
        rows.fields << QString::fromUtf8(column.field);
    money::Sum total;
    for (const Payment &payment : owing)
        total.add(payment.owed);
    QString grandTotal = QStringLiteral("总计：") + totalText(total);
    if (!unreadable.empty())
        grandTotal += QStringLiteral("；另有 %1 笔%2，未计入").arg(unreadable.size()).arg(UnreadableAmounts);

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
                // The group keys set the owing rows apart from those listed at the end.
                rows.append(QVariantList{QStringLiteral("1") + grade, QStringLiteral("1") + major, majorText, gradeText,
                                         grandTotal}
                            + owing[i].texts);
            }
            majorStart = majorEnd;
        }
        gradeStart = gradeEnd;
    }
    const QString apart = QStringLiteral("以上 %1 笔的本次欠费不是有效的金额（%2），未计入合计")
                              .arg(unreadable.size())
                              .arg(UnreadableAmounts);
    for (const Payment &payment : unreadable)
        rows.append(QVariantList{QStringLiteral("2"), QStringLiteral("2"), QString(), apart, grandTotal} + payment.texts);
    return rows;
}

} // namespace reports
