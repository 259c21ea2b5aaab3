/*
 * Builds the receipt report and the rows it prints for one payment. Dat_ShouJu lays out one detail
 * band half as tall as the printable A4 page, and receiptRows supplies two rows for it, stub then
 * receipt, so both copies land on one page. Each bound box names a field of receiptRows' field
 * list, and each row's values follow that list's order. An empty value, such as the receipt copy's
 * tear line, leaves its box blank.
 */
#include "reports/receipt.h"

namespace reports {

namespace {

// A4 with 15 mm margins; each copy takes half of what is left.
constexpr int Margin = 850;
// Worked: 11906 − 1700 = 10206 twips of width, and each copy is (16838 − 1700) / 2 = 7569 tall, so
// with no header or footer heights the layout fits (16838 − 850 − 850) / 7569 = 2 detail bands on
// an A4 page.
constexpr int Width = 11906 - 2 * Margin;
constexpr int CopyHeight = (16838 - 2 * Margin) / 2;
constexpr int Line = 420; // one line of the receipt's body
constexpr int BodyTop = 1500;
constexpr int LabelWidth = 1500;
constexpr int ValueWidth = 1700;
// Columns start at 0, 3200 and 6400 twips; the third value ends at 9600, inside the 10206 width.
constexpr int Column = LabelWidth + ValueWidth;

const FontSpec BodyFont{QStringLiteral("宋体"), 11, false};

Box caption(const QString &name, const QString &text, int left, int top, int width)
{
    return Box{name, left, top, width, Line, text, {}, BodyFont, Qt::AlignLeft | Qt::AlignVCenter};
}

Box field(const QString &field, int left, int top, int width, FontSpec font = BodyFont,
          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    // The box is named "txt" plus its field and has no caption, so the layout shows the row's
    // value for it.
    return Box{QStringLiteral("txt") + field, left, top, width, Line, {}, field, font, alignment};
}

Box field(const QString &field, int left, int top, int width, int height, FontSpec font, Qt::Alignment alignment)
{
    return Box{QStringLiteral("txt") + field, left, top, width, height, {}, field, font, alignment};
}

// A captioned value on the body's grid: `row` from the top, `column` 0 to 2.
QList<Box> labelled(const QString &label, const QString &name, int row, int column, int valueWidth = ValueWidth)
{
    // Example: row 1, column 1 puts the caption at left 3200 and top 1500 + 420 = 1920, and its
    // value at left 4700.
    const int left = column * Column;
    const int top = BodyTop + row * Line;
    return {caption(QStringLiteral("lbl") + name, label, left, top, LabelWidth),
            field(name, left + LabelWidth, top, valueWidth)};
}

} // namespace

const ReportDefinition &Dat_ShouJu()
{
    // Built once, on the first call; later calls return the same definition.
    static const ReportDefinition definition = [] {
        ReportDefinition d;
        d.name = QStringLiteral("Dat_ShouJu");
        d.windowCaption = QStringLiteral("收据");
        d.windowWidth = 11000;
        d.windowHeight = 9000;
        d.reportWidth = Width;
        d.leftMargin = d.rightMargin = d.topMargin = d.bottomMargin = Margin;
        d.reportHeader.section = QStringLiteral("ReportHeader");
        d.pageHeader.section = QStringLiteral("PageHeader");
        d.pageFooter.section = QStringLiteral("PageFooter");
        d.reportFooter.section = QStringLiteral("ReportFooter");
        d.detail.section = QStringLiteral("Detail");
        d.detail.height = CopyHeight;
        const FontSpec schoolFont{QStringLiteral("宋体"), 14, true};
        d.detail.boxes = {
            field(QStringLiteral("学校"), 0, 200, Width, schoolFont, Qt::AlignHCenter | Qt::AlignVCenter),
            Box{QStringLiteral("lblTitle"), Width / 2 - 1000, 700, 2000, 600, QStringLiteral("收  据"), {}, TitleFont,
                Qt::AlignHCenter | Qt::AlignVCenter},
            field(QStringLiteral("补打"), Width / 2 + 1100, 800, 900, {QStringLiteral("宋体"), 12, true}),
            field(QStringLiteral("联次"), Width - 2200, 800, 2200, BodyFont, Qt::AlignRight | Qt::AlignVCenter),
        };
        // 收据编号's value is 3400 wide and takes column 1 of row 0 too; 大写 runs 8706 twips to the
        // right edge. Because the 作废 box added below stands beside rows 3 and 4, the layout stops
        // the 实际交费 and 大写 values 60 twips before it, at 4840 twips.
        d.detail.boxes << labelled(QStringLiteral("收据编号："), QStringLiteral("收据编号"), 0, 0, 2 * ValueWidth)
                       << labelled(QStringLiteral("日期："), QStringLiteral("日期"), 0, 2)
                       << labelled(QStringLiteral("年级："), QStringLiteral("年级"), 1, 0)
                       << labelled(QStringLiteral("学号："), QStringLiteral("学号"), 1, 1)
                       << labelled(QStringLiteral("姓名："), QStringLiteral("姓名"), 1, 2)
                       << labelled(QStringLiteral("专业："), QStringLiteral("专业"), 2, 0)
                       << labelled(QStringLiteral("学期："), QStringLiteral("学期"), 2, 1)
                       << labelled(QStringLiteral("交费金额："), QStringLiteral("实际交费"), 3, 0)
                       << labelled(QStringLiteral("人民币大写："), QStringLiteral("大写"), 4, 0, Width - LabelWidth)
                       << labelled(QStringLiteral("应交费用："), QStringLiteral("本学期应交费用"), 5, 0)
                       << labelled(QStringLiteral("本次欠费："), QStringLiteral("本次欠费"), 5, 1)
                       << labelled(QStringLiteral("收款人："), QStringLiteral("收款人"), 7, 0)
                       << caption(QStringLiteral("lblSign1"), QStringLiteral("收款人签字：____________"), Column,
                                  BodyTop + 7 * Line, Column)
                       << caption(QStringLiteral("lblSign2"), QStringLiteral("交款人签字：____________"), 2 * Column,
                                  BodyTop + 7 * Line, Width - 2 * Column);
        d.detail.boxes << field(QStringLiteral("补打说明"), 0, BodyTop + 6 * Line, Width);
        // Stamped on a voided receipt, beside the amounts, where no other text runs.
        d.detail.boxes << field(QStringLiteral("作废"), 2 * Column, BodyTop + 3 * Line, Width - 2 * Column, 3 * Line,
                                {QStringLiteral("宋体"), 36, true}, Qt::AlignHCenter | Qt::AlignVCenter);
        // Along the bottom of the stub only.
        d.detail.boxes << field(QStringLiteral("撕线"), 0, CopyHeight - Line, Width, BodyFont,
                                Qt::AlignHCenter | Qt::AlignVCenter);
        return d;
    }();
    return definition;
}

RowSet receiptRows(const ReceiptContent &content)
{
    RowSet rows;
    // Each name is the field of one detail box, and the values appended below keep this order.
    rows.fields = QStringList{"学校", "补打", "联次", "收据编号", "日期", "年级", "学号", "姓名", "专业", "学期",
                              "实际交费", "大写", "本学期应交费用", "本次欠费", "收款人", "撕线", "补打说明", "作废"};
    // Empty unless this printing is a reprint, so the 补打说明 box then shows nothing.
    const QString reprintLine = content.reprint ? QStringLiteral("补打时间：%1    补打人：%2")
                                                      .arg(content.reprinted, content.reprintedBy)
                                                : QString();
    const QString tearLine = QStringLiteral("- - - - - - - - - - - - - - - - 沿此线撕开 - - - - - - - - - - - - - - - -");
    const QList<QPair<QString, QString>> copies = {{QStringLiteral("第一联  存根"), tearLine},
                                                   {QStringLiteral("第二联  收据"), QString()}};
    // Stub first: the first row fills the upper half of the page, and only it carries the tear
    // line.
    for (const auto &[copy, tear] : copies) {
        // The ¥ sign is added here, so content.paid holds only the figures.
        rows.append({content.school, content.reprint ? ReprintMark : QString(), copy, content.number, content.date,
                     content.grade, content.studentNumber, content.name, content.major, content.semester,
                     QStringLiteral("¥") + content.paid, content.capitals, content.due, content.owed, content.clerk, tear,
                     reprintLine, content.voided ? VoidMark : QString()});
    }
    return rows;
}

} // namespace reports
