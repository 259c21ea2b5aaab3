/*
 * Tests the band layout of printed reports. layoutReport turns a ReportDefinition and a RowSet
 * into pages of placed bands and text items. The tests check that result against a hand-built
 * round definition, whose sizes make page breaks predictable, and against the five printed reports
 * on A4 paper. checkInvariants holds the rules every layout shares: band order, no gaps, the page
 * footer at the bottom, rows in order, and one report footer on the last page. Each test then adds
 * counts or positions it can work out by hand. Grouped layouts are built from "grade/major/rows"
 * strings whose rows carry their own group totals, so the expected footer texts come from the rows
 * themselves.
 */
#include "tst_reports.h"

#include "engine/schema.h"
#include "reports/printedreports.h"
#include "reports/reportlayout.h"

#include <QDate>
#include <QTest>

using namespace reports;

namespace {

// Bands of round sizes, so that pages fill exactly: on a paper 16840 twips high the page
// footer starts at 15040, page one holds 42 rows and every later page 44; the report footer
// ends exactly at the page footer below 40 rows on page one or 42 on a later page.
const QSize RoundPaper(11900, 16840);

// The figures above assume margins of 1440 twips, which this definition does not set itself. 16840
// − 1440 − 360 gives the footer top of 15040. (15040 − 1440 − 600 − 400) / 300 gives 42 rows on
// page one, and without the title band (15040 − 1440 − 400) / 300 gives 44. The 600-twip report
// footer takes the room of two rows, hence 40 and 42.
ReportDefinition roundDefinition()
{
    ReportDefinition d;
    d.name = QStringLiteral("Round");
    d.reportWidth = 6000;
    d.reportHeader = {QStringLiteral("Section4"), 600, {Box{QStringLiteral("Title"), 2000, 0, 1440, 567, QStringLiteral("标题"), {}, TitleFont}}};
    d.pageHeader = {QStringLiteral("Section2"), 400,
                    {Box{QStringLiteral("Label1"), 0, 0, 1290, 240, QStringLiteral("学号:")},
                     Box{QStringLiteral("Label2"), 1701, 0, 1290, 240, QStringLiteral("姓名:")}}};
    // Detail boxes have no caption and name a field, and the layout prints that field's value.
    // rowsOf makes those values "学号0", "姓名0" and so on.
    d.detail = {QStringLiteral("Section1"), 300,
                {Box{QStringLiteral("txt学号"), 0, 0, 1440, 240, {}, QStringLiteral("学号")},
                 Box{QStringLiteral("txt姓名"), 1701, 0, 1440, 240, {}, QStringLiteral("姓名")}}};
    d.pageFooter = {QStringLiteral("Section3"), 360, {}};
    d.reportFooter = {QStringLiteral("Section5"), 600, {}};
    return d;
}

// `count` rows with a value in every field: field name + row number.
RowSet rowsOf(const QStringList &fields, int count)
{
    RowSet rows;
    rows.fields = fields;
    // Each value is the field name plus the row index, so every printed value is unique and its
    // row can be read back from the text; for example, row 3 of 学号 is "学号3".
    for (int r = 0; r < count; ++r) {
        QVariantList values;
        for (const QString &field : fields)
            values << field + QString::number(r);
        rows.append(values);
    }
    return rows;
}

const ReportDefinition &reportNamed(const QString &name)
{
    // Built once on the first call; it holds the five printed report definitions by address.
    static const QList<const ReportDefinition *> all = {&Dat_Class(), &Dat_Strudent(), &Dat_Grean(), &Dat_ChengJ(),
                                                        &Dat_JiaoF()};
    for (const ReportDefinition *definition : all) {
        if (definition->name == name)
            return *definition;
    }
    // qFatal ends the process, so an unknown name never reaches the end of the function without a
    // value.
    qFatal("no report %s", qPrintable(name));
}

QString tableOf(const QString &report)
{
    // Maps each printed report to the schema table whose fields feed its detail boxes. An unknown
    // name yields an empty string from value().
    static const QHash<QString, QString> tables = {
        {"Dat_Class", schema::Classes}, {"Dat_Strudent", schema::Archive}, {"Dat_Grean", schema::Courses},
        {"Dat_ChengJ", schema::Grades}, {"Dat_JiaoF", schema::Fees}};
    return tables.value(report);
}

int rowsOnFirstPage(const ReportDefinition &d, QSize paper)
{
    // The page footer sits on the bottom margin, so its top is the paper height less the bottom
    // margin and the footer height.
    const int footerTop = paper.height() - d.bottomMargin - d.pageFooter.height;
    // Integer division keeps only whole rows. For the grade report on A4, the footer top is 16838
    // − 1440 − 360 = 15038, and (15038 − 1440 − 705 − 360) / 360 = 12533 / 360 = 34. The report
    // footer is not counted, so this many rows push it to page two.
    return (footerTop - d.topMargin - d.reportHeader.height - d.pageHeader.height) / d.detail.height;
}

// Texts come out in the order the page lists its items, so comparisons against these lists also
// check order.
QStringList textsOf(const LaidOutPage &page, BandKind band)
{
    QStringList texts;
    for (const TextItem &item : page.items) {
        if (item.band == band)
            texts << item.text;
    }
    return texts;
}

// Gives the expected texts of a caption band: each box's caption in box order, including empty
// ones.
QStringList captionsOf(const Band &band)
{
    QStringList texts;
    for (const Box &box : band.boxes)
        texts << box.caption;
    return texts;
}

// Checks what every layout must hold, whatever its rows.
void checkInvariants(const LaidOutReport &report, const ReportDefinition &d, const RowSet &rows)
{
    // Even an empty row set must produce a page.
    QVERIFY(report.pageCount() >= 1);
    // Ties pageFooterTop to the same formula rowsOnFirstPage uses, so the hand counts and the
    // layout agree.
    QCOMPARE(report.pageFooterTop, report.paper.height() - d.bottomMargin - d.pageFooter.height);
    int nextRow = 0;
    int reportFooters = 0;
    for (int p = 0; p < report.pageCount(); ++p) {
        const LaidOutPage page = report.page(p);
        const QString where = QStringLiteral("page %1").arg(p + 1);
        // Every page has at least its page header and its page footer.
        QVERIFY2(page.bands.size() >= 2, qPrintable(where));

        // Title first on page one and nowhere else; captions at the top of every other page.
        int b = 0;
        // Only page one opens with the report header at the top margin. b then points to the page
        // header that follows it directly.
        if (p == 0) {
            QCOMPARE(page.bands.at(0).kind, BandKind::ReportHeader);
            QCOMPARE(page.bands.at(0).top, d.topMargin);
            b = 1;
        }
        QCOMPARE(page.bands.at(b).kind, BandKind::PageHeader);
        QCOMPARE(page.bands.at(b).top, p == 0 ? d.topMargin + d.reportHeader.height : d.topMargin);
        // The title texts appear only on page one; later pages must carry none.
        QCOMPARE(textsOf(page, BandKind::ReportHeader), p == 0 ? captionsOf(d.reportHeader) : QStringList());
        QCOMPARE(textsOf(page, BandKind::PageHeader), captionsOf(d.pageHeader));

        // Bands follow each other without gaps; only the page footer stands at the bottom.
        const PlacedBand &footer = page.bands.last();
        QCOMPARE(footer.kind, BandKind::PageFooter);
        QCOMPARE(footer.top, report.pageFooterTop);
        // The loop stops before the last band, because the page footer is placed at pageFooterTop
        // and may leave a gap above it.
        for (int i = 1; i < page.bands.size() - 1; ++i) {
            const PlacedBand &before = page.bands.at(i - 1);
            QCOMPARE(page.bands.at(i).top, before.top + before.height);
        }
        for (int i = 0; i < page.bands.size() - 1; ++i) {
            const PlacedBand &band = page.bands.at(i);
            QVERIFY2(band.kind != BandKind::PageFooter, qPrintable(where));
            // Every band other than the page footer must end at or above the footer top. A band
            // ending exactly there is allowed, and the round layout relies on that.
            QVERIFY2(band.top + band.height <= report.pageFooterTop, qPrintable(where + " runs into the page footer"));
            if (band.kind == BandKind::Detail) {
                // Detail rows run 0, 1, 2 and onward across pages without skips or repeats.
                // nextRow carries the count from one page to the next.
                QCOMPARE(band.row, nextRow);
                ++nextRow;
            }
            // The report footer must be on the last page, directly above the page footer, and only
            // after every row has been placed.
            if (band.kind == BandKind::ReportFooter) {
                ++reportFooters;
                QCOMPARE(p, report.pageCount() - 1);
                QCOMPARE(i, page.bands.size() - 2);
                QCOMPARE(nextRow, rows.size());
            }
        }
        for (const TextItem &item : page.items) {
            // QRect::bottom() and right() are one less than top + height and left + width. The
            // strict comparisons therefore let an item touch the footer top or the right margin
            // exactly.
            QVERIFY2(item.rect.bottom() < report.pageFooterTop, qPrintable(where + ": " + item.text));
            QVERIFY(item.rect.left() >= d.leftMargin);
            QVERIFY(item.rect.right() < report.paper.width() - d.rightMargin);
            if (item.band == BandKind::Detail) {
                // The item belongs to a detail band of this page and shows that row's value.
                const auto band = std::find_if(page.bands.begin(), page.bands.end(), [&](const PlacedBand &placed) {
                    return placed.kind == BandKind::Detail && placed.row == item.row;
                });
                QVERIFY(band != page.bands.end());
                QVERIFY(item.rect.top() >= band->top && item.rect.bottom() < band->top + band->height);
            }
        }
        const QStringList noRows = textsOf(page, BandKind::NoRows);
        // The no-rows line appears only on page one of an empty report, and on no page when there
        // are rows.
        QCOMPARE(noRows, p == 0 && rows.isEmpty() ? QStringList{NoRowsText} : QStringList());
    }
    // After all pages, every row must have been placed once and exactly one report footer must
    // have appeared.
    QCOMPARE(nextRow, rows.size());
    QCOMPARE(reportFooters, 1);
}

} // namespace

void TestReports::pagingFollowsBandHeights_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("rowsOnPageOne");
    QTest::addColumn<int>("reportFooterPage");

    // The columns are the row count, the expected pages, the detail bands on page one, and the
    // 1-based page that carries the report footer.
    QTest::newRow("no rows") << 0 << 1 << 0 << 1;
    QTest::newRow("one row") << 1 << 1 << 1 << 1;
    QTest::newRow("room for the report footer") << 39 << 1 << 39 << 1;
    // 40 rows take 12000 twips; adding the 600-twip footer gives exactly the 12600 available, so
    // it ends at 15040.
    QTest::newRow("report footer ends at the page footer") << 40 << 1 << 40 << 1;
    // 41 rows leave 300 twips, less than the 600 the footer needs, so the footer moves to page two
    // while all rows stay on page one.
    QTest::newRow("report footer does not fit") << 41 << 2 << 41 << 2;
    QTest::newRow("page one exactly full") << 42 << 2 << 42 << 2;
    QTest::newRow("one row more") << 43 << 2 << 42 << 2;
    QTest::newRow("report footer ends at the page footer of page two") << 84 << 2 << 42 << 2;
    // Page two gets 43 rows, which is 12900 of 13200 twips. The remaining 300 cannot hold the
    // report footer, so it goes to page three.
    QTest::newRow("report footer does not fit on page two") << 85 << 3 << 42 << 3;
    QTest::newRow("page two exactly full") << 86 << 3 << 42 << 3;
    // 42 rows on page one and 44 on each of pages two to six leave 38 rows for page seven, with
    // room for the footer.
    QTest::newRow("several pages") << 300 << 7 << 42 << 7;
}

void TestReports::pagingFollowsBandHeights()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(int, rowsOnPageOne);
    QFETCH(int, reportFooterPage);

    const ReportDefinition definition = roundDefinition();
    const RowSet rowSet = rowsOf({QStringLiteral("学号"), QStringLiteral("姓名")}, rows);
    const LaidOutReport report = layoutReport(definition, rowSet, RoundPaper);
    checkInvariants(report, definition, rowSet);
    // Returns early so that a broken layout does not go on to index pages and bands the specific
    // checks assume.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(report.pageCount(), pages);
    const auto details = [](const LaidOutPage &page) {
        return std::count_if(page.bands.begin(), page.bands.end(),
                             [](const PlacedBand &band) { return band.kind == BandKind::Detail; });
    };
    QCOMPARE(details(report.page(0)), rowsOnPageOne);
    const auto hasReportFooter = [](const LaidOutPage &page) {
        return std::any_of(page.bands.begin(), page.bands.end(),
                           [](const PlacedBand &band) { return band.kind == BandKind::ReportFooter; });
    };
    // reportFooterPage is 1-based, hence the −1.
    QVERIFY(hasReportFooter(report.page(reportFooterPage - 1)));
    // A page full of rows ends exactly where the page footer starts.
    if (rows >= 42) {
        const LaidOutPage pageOne = report.page(0);
        // This is the band just before the page footer. With 42 or more rows, page one holds only
        // rows, and 42 × 300 fills it exactly to the footer top.
        const PlacedBand &lastOnPageOne = pageOne.bands.at(pageOne.bands.size() - 2);
        QCOMPARE(lastOnPageOne.top + lastOnPageOne.height, report.pageFooterTop);
    }
}

void TestReports::eachReportKeepsItsInvariants_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages"); // -1: not worked out by hand

    for (const QString name : {"Dat_Class", "Dat_Strudent", "Dat_Grean", "Dat_ChengJ", "Dat_JiaoF"}) {
        // rowsOnFirstPage ignores the report footer. With exactly this many rows page one is full
        // and the footer needs page two; one more row also spills onto page two.
        const int full = rowsOnFirstPage(reportNamed(name), a4Paper());
        QTest::addRow("%s no rows", qPrintable(name)) << name << 0 << 1;
        QTest::addRow("%s page one full", qPrintable(name)) << name << full << 2;
        QTest::addRow("%s one row more", qPrintable(name)) << name << full + 1 << 2;
        // No page count is worked out for 250 rows (−1), so only the invariants and the printed
        // values are checked.
        QTest::addRow("%s several pages", qPrintable(name)) << name << 250 << -1;
    }
    // A4 is 16838 twips high: the grade report takes 34 rows on page one and 36 on the others.
    QTest::newRow("Dat_ChengJ 34 rows") << "Dat_ChengJ" << 34 << 2;
    // 33 rows take 11880 twips and the report footer 360 more, 12240 of the 12533 available, so
    // one page suffices. 34 rows would need 12600, which forces a second page.
    QTest::newRow("Dat_ChengJ 33 rows") << "Dat_ChengJ" << 33 << 1;
    // 34 rows on page one leave 9966. 276 full pages of 36 take 9936, and the last 30 rows plus
    // the report footer (11160 of 13238 twips) fit on page 278.
    QTest::newRow("Dat_ChengJ 10000 rows") << "Dat_ChengJ" << 10000 << 278;
}

void TestReports::eachReportKeepsItsInvariants()
{
    QFETCH(QString, report);
    QFETCH(int, rows);
    QFETCH(int, pages);

    const ReportDefinition &definition = reportNamed(report);
    // The fields come from the report's table, so each row carries a value for every detail box's
    // field.
    const RowSet rowSet = rowsOf(schema::fieldsOf(tableOf(report)), rows);
    const LaidOutReport layout = layoutReport(definition, rowSet, a4Paper());
    checkInvariants(layout, definition, rowSet);
    if (QTest::currentTestFailed())
        return;
    // A negative count means the test data has no hand-worked figure.
    if (pages > 0)
        QCOMPARE(layout.pageCount(), pages);
    QCOMPARE(layout.windowCaption, definition.windowCaption);

    // Every row's values, once each and in order.
    QStringList expected;
    // For each row, each detail box's field value in box order, so the order of boxes within a row
    // is checked too.
    for (int r = 0; r < rows; ++r) {
        for (const Box &box : definition.detail.boxes)
            expected << box.field + QString::number(r);
    }
    QStringList printed;
    for (int p = 0; p < layout.pageCount(); ++p)
        printed << textsOf(layout.page(p), BandKind::Detail);
    QCOMPARE(printed, expected);
}

void TestReports::reportsShowTheirCaptions_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("windowCaption");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QRect>("titleBox");     // left from the margin, top in its band
    QTest::addColumn<QList<int>>("heights"); // report header, page header, detail, page footer, report footer
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<int>>("lefts");
    QTest::addColumn<QList<int>>("captionWidths");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("classes") << "Dat_Class" << "班级报表" << QSize(8025, 5445) << "班级" << QRect(3969, 0, 1133, 567)
                             << QList<int>{615, 360, 240, 360, 360}
                             << QStringList{"年级:", "专业:", "人数:", "辅导员:", "备注:"}
                             << QList<int>{0, 1701, 3402, 4535, 6236} << QList<int>{1290, 1290, 1290, 1290, 1290}
                             << QStringList{"年级", "专业", "人数", "辅导员", "备注"};
    QTest::newRow("archive") << "Dat_Strudent" << "学生档案报表" << QSize(10650, 6405) << "学生档案"
                             << QRect(3402, 0, 1700, 567) << QList<int>{630, 360, 270, 360, 360}
                             << QStringList{"学号:", "姓名:", "出生年月:", "专业:", "家庭地址:", "联系电话:"}
                             << QList<int>{0, 1134, 2268, 3402, 4535, 6803}
                             << QList<int>{1290, 1290, 1305, 1290, 1290, 1290}
                             << QStringList{"学号", "姓名", "出生年月", "专业", "家庭地址", "联系电话"};
    QTest::newRow("courses") << "Dat_Grean" << "课程报表" << QSize(7980, 5565) << "课程" << QRect(3969, 0, 1440, 567)
                             << QList<int>{570, 360, 270, 360, 360}
                             << QStringList{"专业:", "学期:", "课程名称:", "课时:", "课程性质:"}
                             << QList<int>{0, 1701, 3402, 4535, 5669} << QList<int>{1290, 1290, 1290, 1290, 1290}
                             << QStringList{"专业", "学期", "课程名称", "课时", "课程性质"};
    // The grade report's band heights (705 for the title, 360 elsewhere) are the ones the A4
    // paging figures above rely on.
    QTest::newRow("grades") << "Dat_ChengJ" << "成绩报表" << QSize(9225, 7110) << "成绩" << QRect(2835, 0, 1440, 570)
                            << QList<int>{705, 360, 360, 360, 360}
                            << QStringList{"学号:", "姓名:", "专业:", "考试科目:", "课程性质:", "科目分数:"}
                            << QList<int>{0, 1701, 2835, 3969, 5102, 6236}
                            << QList<int>{1305, 1305, 1305, 1305, 1305, 1305}
                            << QStringList{"学号", "姓名", "专业", "考试科目", "课程性质", "科目分数"};
    QTest::newRow("fees") << "Dat_JiaoF" << "缴费报表" << QSize(9210, 7755) << "缴费" << QRect(3969, 0, 1440, 570)
                          << QList<int>{570, 360, 345, 360, 360}
                          << QStringList{"学号:", "姓名:", "学期:", "本学期应交费用:", "实际交费:", "本次欠费:"}
                          << QList<int>{0, 1701, 3402, 4535, 6236, 7370}
                          << QList<int>{1305, 1305, 1305, 1305, 1305, 1305}
                          << QStringList{"学号", "姓名", "学期", "本学期应交费用", "实际交费", "本次欠费"};
}

void TestReports::reportsShowTheirCaptions()
{
    QFETCH(QString, report);
    QFETCH(QString, windowCaption);
    QFETCH(QSize, window);
    QFETCH(QString, title);
    QFETCH(QRect, titleBox);
    QFETCH(QList<int>, heights);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, lefts);
    QFETCH(QList<int>, captionWidths);
    QFETCH(QStringList, fields);

    const ReportDefinition &d = reportNamed(report);
    QCOMPARE(d.windowCaption, windowCaption);
    QCOMPARE(QSize(d.windowWidth, d.windowHeight), window);
    // All five printed reports use 1440-twip margins on every side, which the A4 paging figures
    // depend on.
    QCOMPARE(QList<int>({d.leftMargin, d.rightMargin, d.topMargin, d.bottomMargin}), QList<int>({1440, 1440, 1440, 1440}));

    RowSet rows = rowsOf(fields, 1);
    const LaidOutReport layout = layoutReport(d, rows, a4Paper());
    const LaidOutPage page = layout.page(0);
    QList<int> placedHeights;
    for (const PlacedBand &band : page.bands)
        placedHeights << band.height;
    // One row yields five bands on page one, and their heights are compared in the order the page
    // lists them.
    QCOMPARE(placedHeights, heights);

    const int margin = d.leftMargin;
    QList<TextItem> titles, labels, boxes;
    for (const TextItem &item : page.items) {
        if (item.band == BandKind::ReportHeader)
            titles << item;
        else if (item.band == BandKind::PageHeader)
            labels << item;
        else if (item.band == BandKind::Detail)
            boxes << item;
    }
    QCOMPARE(titles.size(), 1);
    QCOMPARE(titles.first().text, title);
    // Title rectangles are given relative to the left margin and their band. The class title at
    // 3969, for example, lands at x 5409 and y 1440.
    QCOMPARE(titles.first().rect, titleBox.translated(margin, d.topMargin));
    QCOMPARE(titles.first().font, TitleFont);
    QCOMPARE(labels.size(), captions.size());
    QCOMPARE(boxes.size(), fields.size());
    // The page header starts right below the report header; for classes that is 1440 + 615 = 2055.
    const int headerTop = d.topMargin + heights.at(0);
    for (int i = 0; i < captions.size(); ++i) {
        QCOMPARE(labels.at(i).text, captions.at(i));
        // For classes, the third caption sits at x 1440 + 3402 = 4842 and y 2055, and is 240 twips
        // high.
        QCOMPARE(labels.at(i).rect, QRect(margin + lefts.at(i), headerTop, captionWidths.at(i), 240));
        QCOMPARE(labels.at(i).font, ReportFont);
        // A caption and its text box share the left edge; text boxes are 1440 x 240.
        QCOMPARE(boxes.at(i).text, fields.at(i) + QStringLiteral("0"));
        // Detail boxes sit one page-header height lower; for classes that is 2055 + 360 = 2415.
        QCOMPARE(boxes.at(i).rect, QRect(margin + lefts.at(i), headerTop + heights.at(1), 1440, 240));
        QCOMPARE(boxes.at(i).font, ReportFont);
    }
}

void TestReports::emptySelectionSaysSo()
{
    const ReportDefinition &d = Dat_Class();
    // Zero rows with the class fields: the title and captions must still print, along with the
    // no-rows line.
    const LaidOutReport layout = layoutReport(d, rowsOf({"年级", "专业", "人数", "辅导员", "备注"}, 0), a4Paper());
    QCOMPARE(layout.pageCount(), 1);
    const LaidOutPage page = layout.page(0);
    QCOMPARE(textsOf(page, BandKind::ReportHeader), QStringList{"班级"});
    QCOMPARE(textsOf(page, BandKind::PageHeader), QStringList({"年级:", "专业:", "人数:", "辅导员:", "备注:"}));
    QCOMPARE(textsOf(page, BandKind::NoRows), QStringList{"没有符合条件的记录"});
    // Takes the first NoRows item; the text check above requires that one exists.
    const auto line = std::find_if(page.items.begin(), page.items.end(),
                                   [](const TextItem &item) { return item.band == BandKind::NoRows; });
    // Right under the captions, across the report's width.
    QCOMPARE(line->rect, QRect(1440, 1440 + 615 + 360, 7680, 240));
}

void TestReports::valuesPrintAsText()
{
    RowSet rows;
    rows.fields = {"学号", "姓名", "出生年月", "专业", "家庭地址", "联系电话"};
    // Row one mixes a QDate and a null QVariant. Row two has a date already as text, an empty
    // string and a null.
    rows.append({"2004001", "张三", QDate(2004, 5, 13), "计算机", QVariant(), "0571-1234567"});
    rows.append({"2004002", "李四", "1985-11-02", "", "杭州", QVariant()});
    const LaidOutReport layout = layoutReport(Dat_Strudent(), rows, a4Paper());
    // Two rows fit on page one. The three empty or null values yield no item at all, so nine texts
    // remain of twelve.
    const QStringList printed = textsOf(layout.page(0), BandKind::Detail);
    // Dates as yyyy-MM-dd; an empty or NULL field prints nothing.
    QCOMPARE(printed, QStringList({"2004001", "张三", "2004-05-13", "计算机", "0571-1234567", "2004002", "李四",
                                   "1985-11-02", "杭州"}));
    // printedText is also checked directly on an integer, a double and a plain string.
    QCOMPARE(printedText(QVariant(59)), QStringLiteral("59"));
    QCOMPARE(printedText(QVariant(45.5)), QStringLiteral("45.5"));
    QCOMPARE(printedText(QStringLiteral("优")), QStringLiteral("优"));
}

void TestReports::fieldTextStopsAtTheNextColumn()
{
    // The archive's text boxes are 1440 wide but its first columns only 1134 apart; the
    // address has room up to the telephone column, the telephone up to the report's edge.
    // A value stops 60 twips before the next column.
    const LaidOutReport layout = layoutReport(Dat_Strudent(), rowsOf({"学号", "姓名", "出生年月", "专业", "家庭地址", "联系电话"}, 1), a4Paper());
    // fitWidth is the width a detail value may use; every other item reports 0.
    QList<int> widths;
    for (const TextItem &item : layout.page(0).items) {
        if (item.band == BandKind::Detail)
            widths << item.fitWidth;
        else
            QCOMPARE(item.fitWidth, 0); // titles and captions are drawn whole
    }
    // Each width is the gap to the next column less 60. That gives 1134 − 60 = 1074 three times,
    // 4535 − 3402 − 60 = 1073, and 6803 − 4535 − 60 = 2208. The telephone column gets 8295 − 6803
    // = 1492, with nothing taken off.
    QCOMPARE(widths, QList<int>({1074, 1074, 1074, 1073, 2208, 8295 - 6803}));
}

void TestReports::bandTallerThanThePageStillEnds()
{
    ReportDefinition d = roundDefinition();
    // 20000 twips is taller than the page, so no detail band can end above the 15040 footer top.
    d.detail.height = 20000;
    const RowSet rows = rowsOf({"学号", "姓名"}, 3);
    // checkInvariants is not applied here, since it requires every band to end above the page
    // footer.
    const LaidOutReport layout = layoutReport(d, rows, RoundPaper);
    // Each oversized row gets a page of its own, and paging ends.
    QCOMPARE(layout.pageCount(), 4);
    QStringList printed;
    for (int p = 0; p < layout.pageCount(); ++p)
        printed << textsOf(layout.page(p), BandKind::Detail);
    // Even so, the rows come out once each and in order across the four pages.
    QCOMPARE(printed, QStringList({"学号0", "姓名0", "学号1", "姓名1", "学号2", "姓名2"}));
}

namespace {

// The round report grouped by grade, then major: each footer shows its group's total, which
// the rows carry.
ReportDefinition groupedDefinition()
{
    ReportDefinition d = roundDefinition();
    // The grade footer is 500 twips and the major footer 700. Each prints the total its rows carry
    // in a field rather than computing one.
    d.groups = {Group{QStringLiteral("年级"), Band{QStringLiteral("GroupFooter1"), 500,
                                                   {Box{QStringLiteral("txt年级小计"), 0, 0, 4000, 240, {}, QStringLiteral("年级小计")}}}},
                Group{QStringLiteral("专业"), Band{QStringLiteral("GroupFooter2"), 700,
                                                   {Box{QStringLiteral("txt专业小计"), 0, 0, 4000, 240, {}, QStringLiteral("专业小计")}}}}};
    // The report footer prints the 总计 field; the test takes the expected text from the last row.
    d.reportFooter.boxes = {Box{QStringLiteral("txt总计"), 0, 0, 4000, 240, {}, QStringLiteral("总计")}};
    return d;
}

// Rows of groups "grade/major/rows", in order, with the totals of their groups.
RowSet groupedRows(const QStringList &groups)
{
    RowSet rows;
    rows.fields = {"学号", "姓名", "年级", "专业", "专业小计", "年级小计", "总计"};
    // The sum of all groups' row counts, written into every row's 总计 field.
    int total = 0;
    for (const QString &group : groups)
        total += group.section('/', 2).toInt();
    int number = 0;
    for (int g = 0; g < groups.size(); ++g) {
        const QString grade = groups.at(g).section('/', 0, 0);
        // Counts the rows of every entry with the same grade, not only adjacent ones. Entries of
        // one grade must therefore be listed together for this to equal a grade group's size.
        int gradeRows = 0;
        for (const QString &other : groups) {
            if (other.section('/', 0, 0) == grade)
                gradeRows += other.section('/', 2).toInt();
        }
        const int count = groups.at(g).section('/', 2).toInt();
        for (int r = 0; r < count; ++r) {
            // Column 0 is a running number from 1 that keys the row in the expected text.
            // "2004/计算机/2", for example, gives each of its rows the 专业小计 value "专业小计 2004/计算机 2".
            rows.append({QString::number(++number), "姓名", grade, groups.at(g).section('/', 1, 1),
                         "专业小计 " + groups.at(g).section('/', 0, 1) + " " + QString::number(count),
                         "年级小计 " + grade + " " + QString::number(gradeRows), "总计 " + QString::number(total)});
        }
    }
    return rows;
}

} // namespace

void TestReports::groupFootersFollowTheirGroups_data()
{
    QTest::addColumn<QStringList>("groups"); // grade/major/rows
    QTest::addColumn<int>("pages");

    // A single group ends with its major footer, then its grade footer, then the report footer.
    QTest::newRow("one group") << QStringList{"2004/计算机/3"} << 1;
    QTest::newRow("two grades, majors within") << QStringList{"2004/计算机/2", "2004/英语/1", "2005/计算机/4"} << 1;
    // A major of one row under another grade's equal major is a group of its own.
    QTest::newRow("same major, next grade") << QStringList{"2004/数学/1", "2005/数学/1"} << 1;
    // Forty groups of three, renamed by the test body into distinct majors, give 120 rows with a
    // 700-twip footer after every three.
    QTest::newRow("groups across pages") << QStringList(40, "2004/计算机/3") << 6;
    QTest::newRow("long groups across pages") << QStringList{"2004/计算机/100", "2005/英语/90"} << 5;
}

void TestReports::groupFootersFollowTheirGroups()
{
    QFETCH(QStringList, groups);
    QFETCH(int, pages);
    // Distinct majors per position, so that each group of the data is one group of the rows.
    for (int g = 0; g < groups.size(); ++g) {
        // Equal entries would produce equal values and merge into one group of rows. Renaming the
        // major by position keeps them apart: "2004/计算机/3" at position 5 becomes "2004/专业5/3".
        if (groups.count(groups.at(g)) > 1)
            groups[g] = groups.at(g).section('/', 0, 0) + "/专业" + QString::number(g) + "/" + groups.at(g).section('/', 2);
    }
    const ReportDefinition definition = groupedDefinition();
    const RowSet rows = groupedRows(groups);
    const LaidOutReport report = layoutReport(definition, rows, RoundPaper);
    checkInvariants(report, definition, rows);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(report.pageCount(), pages);

    // What follows each row: the major's footer when the major or the grade changes after it,
    // then the grade's when the grade does; both after the last row; then the report footer.
    QStringList expected;
    for (int r = 0; r < rows.size(); ++r) {
        // Detail rows are prefixed with "行" so a row number cannot be mistaken for a footer text.
        expected << "行" + rows.text(r, 0);
        const bool last = r == rows.size() - 1;
        // At the last row, r + 1 is never read, because last short-circuits both conditions.
        const bool gradeEnds = last || rows.text(r, 2) != rows.text(r + 1, 2);
        if (gradeEnds || rows.text(r, 3) != rows.text(r + 1, 3))
            expected << rows.text(r, 4);
        if (gradeEnds)
            expected << rows.text(r, 5);
    }
    // The report footer's total, read from the last row.
    expected << rows.text(rows.size() - 1, 6);

    QStringList printed;
    for (int p = 0; p < report.pageCount(); ++p) {
        const LaidOutPage page = report.page(p);
        for (const TextItem &item : page.items) {
            // Only the first detail box sits at the left margin, so each row contributes its
            // number once and the name box is skipped.
            if (item.band == BandKind::Detail && item.rect.left() == definition.leftMargin)
                printed << "行" + item.text;
            else if (item.band == BandKind::GroupFooter || item.band == BandKind::ReportFooter)
                printed << item.text;
        }
        // A page ends only when the next band would not fit above the page footer.
        if (p + 1 < report.pageCount()) {
            // The band just above the page footer, which is the last content band of page p.
            const PlacedBand &lastBand = page.bands.at(page.bands.size() - 2);
            const LaidOutPage next = report.page(p + 1);
            // The first row or footer band on the next page, below its headers. Page p must have
            // ended only because this band would not fit.
            const auto firstOfNext = std::find_if(next.bands.begin(), next.bands.end(), [](const PlacedBand &band) {
                return band.kind == BandKind::Detail || band.kind == BandKind::GroupFooter
                       || band.kind == BandKind::ReportFooter;
            });
            QVERIFY(firstOfNext != next.bands.end());
            QVERIFY2(lastBand.top + lastBand.height + firstOfNext->height > report.pageFooterTop,
                     qPrintable(QString("page %1 ends early").arg(p + 1)));
        }
    }
    QCOMPARE(printed, expected);
}
