/*
 * Defines five printed report layouts, each built once on first call and returned by reference.
 * The shared `report` helper sets the name, window caption, window and report sizes, the section
 * name of each band, and empty page and report footers. Each definition then sets the heights and
 * boxes of its report header (one title), page header (captions) and detail band (one field box
 * per caption). Each field's left edge equals that of the caption above it, so values line up
 * under their headings.
 */
#include "reports/printedreports.h"

namespace reports {

namespace {

// Sizes in the report's layout units. Captions and fields are both 240 high, and EmptyBandHeight
// is the height of both footers.
constexpr int CaptionHeight = 240;
constexpr int FieldWidth = 1440;
constexpr int FieldHeight = 240;
constexpr int EmptyBandHeight = 360;

Box title(const QString &name, const QString &caption, int left, int width, int height)
{
    // Only titles pass TitleFont; captions and fields leave the remaining members to their
    // defaults.
    Box box{name, left, 0, width, height, caption, {}, TitleFont};
    return box;
}

Box caption(const QString &name, const QString &text, int left, int width)
{
    return Box{name, left, 0, width, CaptionHeight, text, {}};
}

// A text box named "txt" + its field, showing that field.
Box field(const QString &field, int left)
{
    // For example, field("专业", 1701) gives a box named "txt专业" at left 1701, 1440 wide and 240
    // high, with no caption text.
    return Box{QStringLiteral("txt") + field, left, 0, FieldWidth, FieldHeight, {}, field};
}

ReportDefinition report(const QString &name, const QString &windowCaption, int windowWidth, int windowHeight,
                        int reportWidth)
{
    ReportDefinition definition;
    definition.name = name;
    definition.windowCaption = windowCaption;
    definition.windowWidth = windowWidth;
    definition.windowHeight = windowHeight;
    definition.reportWidth = reportWidth;
    // Each band is bound to a fixed section name: detail Section1, page header Section2, page
    // footer Section3, report header Section4, report footer Section5. Callers set only the
    // heights and boxes of the first three.
    definition.reportHeader.section = QStringLiteral("Section4");
    definition.pageHeader.section = QStringLiteral("Section2");
    definition.detail.section = QStringLiteral("Section1");
    // Footers are set whole, empty and EmptyBandHeight high, for every report here.
    definition.pageFooter = Band{QStringLiteral("Section3"), EmptyBandHeight, {}};
    definition.reportFooter = Band{QStringLiteral("Section5"), EmptyBandHeight, {}};
    return definition;
}

} // namespace

const ReportDefinition &Dat_Class()
{
    // A function-local static is initialised once, thread-safely, on the first call. Later calls
    // return the same object, so the reference stays valid for the program's life.
    static const ReportDefinition definition = [] {
        // The numbers after the caption are the window width 8025, the window height 5445 and the
        // report width 7680.
        ReportDefinition d = report(QStringLiteral("Dat_Class"), QStringLiteral("班级报表"), 8025, 5445, 7680);
        d.reportHeader.height = 615;
        d.reportHeader.boxes = {title(QStringLiteral("Label6"), QStringLiteral("班级"), 3969, 1133, 567)};
        d.pageHeader.height = 360;
        d.pageHeader.boxes = {
            caption(QStringLiteral("Label1"), QStringLiteral("年级:"), 0, 1290),
            caption(QStringLiteral("Label2"), QStringLiteral("专业:"), 1701, 1290),
            caption(QStringLiteral("Label3"), QStringLiteral("人数:"), 3402, 1290),
            caption(QStringLiteral("Label4"), QStringLiteral("辅导员:"), 4535, 1290),
            caption(QStringLiteral("Label5"), QStringLiteral("备注:"), 6236, 1290),
        };
        d.detail.height = 240;
        // The last field ends at 6236 + 1440 = 7676, within the report width of 7680.
        d.detail.boxes = {
            field(QStringLiteral("年级"), 0),
            field(QStringLiteral("专业"), 1701),
            field(QStringLiteral("人数"), 3402),
            field(QStringLiteral("辅导员"), 4535),
            field(QStringLiteral("备注"), 6236),
        };
        return d;
    }();
    return definition;
}

const ReportDefinition &Dat_Strudent()
{
    static const ReportDefinition definition = [] {
        ReportDefinition d = report(QStringLiteral("Dat_Strudent"), QStringLiteral("学生档案报表"), 10650, 6405, 8295);
        d.reportHeader.height = 630;
        d.reportHeader.boxes = {title(QStringLiteral("Label5"), QStringLiteral("学生档案"), 3402, 1700, 567)};
        d.pageHeader.height = 360;
        d.pageHeader.boxes = {
            caption(QStringLiteral("Label1"), QStringLiteral("学号:"), 0, 1290),
            caption(QStringLiteral("Label2"), QStringLiteral("姓名:"), 1134, 1290),
            caption(QStringLiteral("Label3"), QStringLiteral("出生年月:"), 2268, 1305),
            caption(QStringLiteral("Label4"), QStringLiteral("专业:"), 3402, 1290),
            caption(QStringLiteral("Label10"), QStringLiteral("家庭地址:"), 4535, 1290),
            caption(QStringLiteral("Label12"), QStringLiteral("联系电话:"), 6803, 1290),
        };
        d.detail.height = 270;
        // The last field ends at 6803 + 1440 = 8243, within the width of 8295.
        d.detail.boxes = {
            field(QStringLiteral("学号"), 0),
            field(QStringLiteral("姓名"), 1134),
            field(QStringLiteral("出生年月"), 2268),
            field(QStringLiteral("专业"), 3402),
            field(QStringLiteral("家庭地址"), 4535),
            field(QStringLiteral("联系电话"), 6803),
        };
        return d;
    }();
    return definition;
}

const ReportDefinition &Dat_Grean()
{
    // The course report has no width of its own; it takes that of the class report.
    static const ReportDefinition definition = [] {
        ReportDefinition d = report(QStringLiteral("Dat_Grean"), QStringLiteral("课程报表"), 7980, 5565, 7680);
        d.reportHeader.height = 570;
        d.reportHeader.boxes = {title(QStringLiteral("Label2"), QStringLiteral("课程"), 3969, 1440, 567)};
        d.pageHeader.height = 360;
        d.pageHeader.boxes = {
            caption(QStringLiteral("Label1"), QStringLiteral("专业:"), 0, 1290),
            caption(QStringLiteral("Label3"), QStringLiteral("学期:"), 1701, 1290),
            caption(QStringLiteral("Label4"), QStringLiteral("课程名称:"), 3402, 1290),
            caption(QStringLiteral("Label7"), QStringLiteral("课时:"), 4535, 1290),
            caption(QStringLiteral("Label9"), QStringLiteral("课程性质:"), 5669, 1290),
        };
        d.detail.height = 270;
        // The last field ends at 5669 + 1440 = 7109, well inside 7680.
        d.detail.boxes = {
            field(QStringLiteral("专业"), 0),
            field(QStringLiteral("学期"), 1701),
            field(QStringLiteral("课程名称"), 3402),
            field(QStringLiteral("课时"), 4535),
            field(QStringLiteral("课程性质"), 5669),
        };
        return d;
    }();
    return definition;
}

const ReportDefinition &Dat_ChengJ()
{
    static const ReportDefinition definition = [] {
        ReportDefinition d = report(QStringLiteral("Dat_ChengJ"), QStringLiteral("成绩报表"), 9225, 7110, 7680);
        d.reportHeader.height = 705;
        d.reportHeader.boxes = {title(QStringLiteral("Label3"), QStringLiteral("成绩"), 2835, 1440, 570)};
        d.pageHeader.height = 360;
        d.pageHeader.boxes = {
            caption(QStringLiteral("Label1"), QStringLiteral("学号:"), 0, 1305),
            caption(QStringLiteral("Label2"), QStringLiteral("姓名:"), 1701, 1305),
            caption(QStringLiteral("Label4"), QStringLiteral("专业:"), 2835, 1305),
            caption(QStringLiteral("Label7"), QStringLiteral("考试科目:"), 3969, 1305),
            caption(QStringLiteral("Label9"), QStringLiteral("课程性质:"), 5102, 1305),
            caption(QStringLiteral("Label10"), QStringLiteral("科目分数:"), 6236, 1305),
        };
        d.detail.height = 360;
        // Detail rows here are 360 high, taller than the 240-high field boxes they hold. The last
        // field ends at 6236 + 1440 = 7676 of 7680.
        d.detail.boxes = {
            field(QStringLiteral("学号"), 0),
            field(QStringLiteral("姓名"), 1701),
            field(QStringLiteral("专业"), 2835),
            field(QStringLiteral("考试科目"), 3969),
            field(QStringLiteral("课程性质"), 5102),
            field(QStringLiteral("科目分数"), 6236),
        };
        return d;
    }();
    return definition;
}

const ReportDefinition &Dat_JiaoF()
{
    static const ReportDefinition definition = [] {
        // The report width of 8810 is exactly where the last field ends: 7370 + 1440.
        ReportDefinition d = report(QStringLiteral("Dat_JiaoF"), QStringLiteral("缴费报表"), 9210, 7755, 8810);
        d.reportHeader.height = 570;
        d.reportHeader.boxes = {title(QStringLiteral("Label1"), QStringLiteral("缴费"), 3969, 1440, 570)};
        d.pageHeader.height = 360;
        // Captions here are 1305 wide, so the one at 7370 ends at 8675, inside the 8810 width.
        d.pageHeader.boxes = {
            caption(QStringLiteral("Label2"), QStringLiteral("学号:"), 0, 1305),
            caption(QStringLiteral("Label3"), QStringLiteral("姓名:"), 1701, 1305),
            caption(QStringLiteral("Label5"), QStringLiteral("学期:"), 3402, 1305),
            caption(QStringLiteral("Label7"), QStringLiteral("本学期应交费用:"), 4535, 1305),
            caption(QStringLiteral("Label8"), QStringLiteral("实际交费:"), 6236, 1305),
            caption(QStringLiteral("Label9"), QStringLiteral("本次欠费:"), 7370, 1305),
        };
        d.detail.height = 345;
        d.detail.boxes = {
            field(QStringLiteral("学号"), 0),
            field(QStringLiteral("姓名"), 1701),
            field(QStringLiteral("学期"), 3402),
            field(QStringLiteral("本学期应交费用"), 4535),
            field(QStringLiteral("实际交费"), 6236),
            field(QStringLiteral("本次欠费"), 7370),
        };
        return d;
    }();
    return definition;
}

} // namespace reports
