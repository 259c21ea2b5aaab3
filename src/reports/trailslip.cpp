/*
 * Defines the trail confirmation slip: one A4 report definition, built once, whose detail section
 * shows six labelled fields and two lines of notes. trailSlipRows supplies its single row under
 * the field names the boxes are bound to, and trailSlipText gives the same content as plain text.
 * Both show the hash through grouped().
 */
#include "reports/trailslip.h"

namespace reports {

namespace {

// A4 with 20 mm margins.
constexpr int Margin = 1134;
// 1134 twips is 20 mm; 11906 − 2 × 1134 leaves 9638 twips of printable width.
constexpr int Width = 11906 - 2 * Margin;
constexpr int Line = 480;
constexpr int LabelWidth = 1800;

const FontSpec BodyFont{QStringLiteral("宋体"), 12, false};

QList<Box> labelled(const QString &label, const QString &field, int row)
{
    // Rows start at 1800 twips, below the title, 480 apart: row 5 sits at 4200.
    const int top = 1800 + row * Line;
    // The label box holds fixed text; the second box is bound to `field`, so its name must match a
    // RowSet field name.
    return {Box{QStringLiteral("lbl") + field, 0, top, LabelWidth, Line, label, {}, BodyFont, Qt::AlignLeft | Qt::AlignVCenter},
            Box{QStringLiteral("txt") + field, LabelWidth, top, Width - LabelWidth, Line, {}, field, BodyFont,
                Qt::AlignLeft | Qt::AlignVCenter}};
}

// The hash in four groups of sixteen, easier to compare by eye and to type.
QString grouped(const QString &hash)
{
    QStringList groups;
    // Cuts every 16 characters: a 64-character hash gives four groups, a shorter one gives a
    // shorter last group, and an empty one gives "".
    for (int i = 0; i < hash.size(); i += 16)
        groups << hash.mid(i, 16);
    return groups.join(QLatin1Char(' '));
}

} // namespace

const ReportDefinition &Dat_JiLuQueRenDan()
{
    // Built on first use, as a function-local static, and then returned by reference from every
    // call.
    static const ReportDefinition definition = [] {
        ReportDefinition d;
        d.name = QStringLiteral("Dat_JiLuQueRenDan");
        d.windowCaption = QStringLiteral("记录确认单");
        d.windowWidth = 11000;
        d.windowHeight = 9000;
        d.reportWidth = Width;
        d.leftMargin = d.rightMargin = d.topMargin = d.bottomMargin = Margin;
        d.reportHeader.section = QStringLiteral("ReportHeader");
        d.pageHeader.section = QStringLiteral("PageHeader");
        d.pageFooter.section = QStringLiteral("PageFooter");
        d.reportFooter.section = QStringLiteral("ReportFooter");
        d.detail.section = QStringLiteral("Detail");
        // 1800 + 9 × 480 = 6120 twips covers the six field rows (0–5), an empty row 6, and the
        // note rows 7 and 8.
        d.detail.height = 1800 + 9 * Line;
        d.detail.boxes = {Box{QStringLiteral("lblTitle"), 0, 400, Width, 700, QStringLiteral("操作记录确认单"), {}, TitleFont,
                              Qt::AlignHCenter | Qt::AlignVCenter}};
        d.detail.boxes << labelled(QStringLiteral("日期："), QStringLiteral("日期"), 0)
                       << labelled(QStringLiteral("数据库："), QStringLiteral("位置"), 1)
                       << labelled(QStringLiteral("数据库标识："), QStringLiteral("标识"), 2)
                       << labelled(QStringLiteral("最后的序号："), QStringLiteral("序号"), 3)
                       << labelled(QStringLiteral("校验值："), QStringLiteral("校验值"), 4)
                       << labelled(QStringLiteral("制单人："), QStringLiteral("制单人"), 5)
                       << Box{QStringLiteral("lblNote1"), 0, 1800 + 7 * Line, Width, Line,
                              QStringLiteral("请把这张确认单保存在数据库以外的地方。以后在“操作记录”窗口中按“核对确认单”，"),
                              {}, BodyFont, Qt::AlignLeft | Qt::AlignVCenter}
                       << Box{QStringLiteral("lblNote2"), 0, 1800 + 8 * Line, Width, Line,
                              QStringLiteral("输入上面的序号和校验值，即可查看操作记录是否仍以这一条结束或从它继续。"), {}, BodyFont,
                              Qt::AlignLeft | Qt::AlignVCenter};
        return d;
    }();
    return definition;
}

RowSet trailSlipRows(const TrailSlipContent &content)
{
    RowSet rows;
    // The names must match the `field` arguments given to labelled() above.
    rows.fields = QStringList{"日期", "位置", "标识", "序号", "校验值", "制单人"};
    rows.append({content.made, content.place, content.database, QString::number(content.number), grouped(content.hash),
                 content.by});
    return rows;
}

QString trailSlipText(const TrailSlipContent &content)
{
    // Each arg call fills the lowest remaining markers: the first fills %1–%3, the number fills
    // %4, and the last fills %5 and %6.
    return QStringLiteral("操作记录确认单\n日期：%1\n数据库：%2\n数据库标识：%3\n序号：%4\n校验值：%5\n制单人：%6\n")
        .arg(content.made, content.place, content.database)
        .arg(content.number)
        .arg(grouped(content.hash), content.by);
}

} // namespace reports
