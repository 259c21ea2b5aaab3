#include "tst_reports.h"

#include "engine/dialect.h"
#include "records/money.h"
#include "engine/schema.h"
#include "engine/sql.h"
#include "reports/arrears.h"
#include "reports/frm_qianfeimd.h"
#include "reports/reportexport.h"
#include "reports/reportpainter.h"
#include "support/fakeprompter.h"
#include "support/fakeviewer.h"
#include "support/screendriver.h"
#include "support/testdb.h"

#include <QDateEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace reports;

namespace {

// A payment: grade, number, name, major, semester, due, paid, owed.
void addPayment(TestDb &db, const QStringList &texts)
{
    db.insertRow(schema::Fees, QStringList{texts.at(0), texts.at(1), texts.at(2), texts.at(3), texts.at(4),
                                           "2026-12-01", texts.at(5), texts.at(6), texts.at(7)});
}

// What the list prints, in order: each row as "number owed", each total as its text.
QStringList printedList(const LaidOutReport &report)
{
    QStringList printed;
    for (int p = 0; p < report.pageCount(); ++p) {
        const LaidOutPage page = report.page(p);
        QString line;
        int row = -1;
        for (const TextItem &item : page.items) {
            if (item.band == BandKind::Detail) {
                if (item.row != row && !line.isEmpty())
                    printed << line;
                if (item.row != row)
                    line.clear();
                row = item.row;
                // The number (third column) and the amount owed (last).
                if (item.rect.left() == 2300 + 1134 || item.rect.left() == 8350 + 1134)
                    line += (line.isEmpty() ? "" : " ") + item.text;
            } else if (item.band == BandKind::GroupFooter || item.band == BandKind::ReportFooter) {
                if (!line.isEmpty())
                    printed << line;
                line.clear();
                row = -1;
                printed << item.text;
            }
        }
        if (!line.isEmpty())
            printed << line;
    }
    return printed;
}

} // namespace

void TestReports::arrearsListedWithExactTotals()
{
    TestDb db;
    FakePrompter prompter;
    FakeViewer viewer;
    // Entered out of order; grade 2005 is left out by the filter.
    addPayment(db, {"2004", "2004003", "王五", "计算机", "2026-09-01", "1500", "1249.50", "250.50"});
    addPayment(db, {"2004", "2004001", "张三", "计算机", "2026-09-01", "1500", "1500", "0"});
    addPayment(db, {"2004", "2004002", "李四", "计算机", "2026-09-01", "1500", "1400", " 0.10 "});
    addPayment(db, {"2004", "2004004", "赵六", "英语", "2026-09-01", "1500", "1499.9", "0.1"});
    addPayment(db, {"2004", "2004005", "钱七", "英语", "2026-09-01", "1500", "1499.90", "０.１０"});
    addPayment(db, {"2004", "2004006", "孙八", "英语", "2026-09-01", "1500", "1600", "-100"});
    addPayment(db, {"2004", "2004007", "周九", "英语", "2026-09-01", "1500", "一千", "五百"});
    addPayment(db, {"2004", "2004008", "吴十", "数学", "2026-09-01", "7000", "", ""});
    addPayment(db, {"2004", "2004009", "郑一", "数学", "2026-09-01", "7000", "0", "7,000.00"});
    addPayment(db, {"2005", "2005001", "冯二", "计算机", "2026-09-01", "1500", "0", "1500"});
    addPayment(db, {"2004", "2004010", "王十一", "数学", "2026-09-01", "7000", "0", TestDb::Null});

    Frm_QianFeiMD screen;
    showActive(screen);
    QCOMPARE(screen.windowTitle(), QString("欠费名单"));
    type(&screen, "Text1", "2004");
    press(&screen, "Command1");
    QCOMPARE(prompter.texts(), QStringList());
    QCOMPARE(viewer.shown().size(), 1);
    QCOMPARE(viewer.last().report, QString("Dat_QianFeiMD"));
    QCOMPARE(Dat_QianFeiMD().windowCaption, QString("欠费名单"));
    // By major within the grade (in the order of their characters' codes, as on both
    // engines), then by number; a total after each major, the grade and all;
    // amounts that are not sums apart at the end, never summed.
    QCOMPARE(printedList(viewer.last().layout),
             (QStringList{"2004009 7000.00", "数学 专业小计：1 笔，欠费 7000.00 元",
                          "2004004 0.10", "2004005 0.10", "英语 专业小计：2 笔，欠费 0.20 元",
                          "2004002 0.10", "2004003 250.50", "计算机 专业小计：2 笔，欠费 250.60 元",
                          "2004 年级小计：5 笔，欠费 7250.80 元",
                          "2004008", "2004010", "2004007 五百",
                          "以上 3 笔的本次欠费不是有效的金额（金额无法识别），未计入合计",
                          "总计：5 笔，欠费 7250.80 元；另有 3 笔金额无法识别，未计入"}));

    // The rows go to a spreadsheet as printed.
    QCOMPARE(reportColumns(Dat_QianFeiMD()).size(), 8);

    // The PDF's text says the same, totals included.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("欠费名单.pdf");
    QVERIFY(bool(writePdf(viewer.last().layout, pdf)));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString &expected : {"欠费名单", "250.50", "专业小计：2 笔，欠费 250.60 元", "年级小计：5 笔，欠费 7250.80 元",
                                    "总计：5 笔，欠费 7250.80 元"})
        QVERIFY2(printed.contains(expected), qPrintable(expected + " not in:\n" + printed));
}

void TestReports::arrearsFilters_data()
{
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("major");
    QTest::addColumn<QString>("semester"); // "" unticked
    QTest::addColumn<QStringList>("numbers");

    QTest::newRow("everything") << "" << "" << "" << QStringList{"2004002", "2004001", "2005001"};
    QTest::newRow("a grade, blanks around") << " 2004 " << "" << "" << QStringList{"2004002", "2004001"};
    QTest::newRow("a major") << "" << "英语" << "" << QStringList{"2004002"};
    QTest::newRow("a semester") << "" << "" << "2027-03-01" << QStringList{"2004002", "2005001"};
    QTest::newRow("all three") << "2004" << "英语" << "2027-03-01" << QStringList{"2004002"};
    QTest::newRow("nothing matches") << "2004' OR '1'='1" << "" << "" << QStringList{};
}

void TestReports::arrearsFilters()
{
    QFETCH(QString, grade);
    QFETCH(QString, major);
    QFETCH(QString, semester);
    QFETCH(QStringList, numbers);
    TestDb db;
    FakePrompter prompter;
    FakeViewer viewer;
    addPayment(db, {"2004", "2004001", "张三", "计算机", "2026-09-01", "1500", "0", "1500"});
    addPayment(db, {"2004", "2004002", "李四", "英语", "2027-03-01", "1500", "0", "1500"});
    addPayment(db, {"2005", "2005001", "赵六", "计算机", "2027-03-01", "1500", "0", "1500"});
    Frm_QianFeiMD screen;
    showActive(screen);
    type(&screen, "Text1", grade);
    type(&screen, "Text2", major);
    if (!semester.isEmpty()) {
        press(&screen, "Check1");
        control<QDateEdit>(screen, "DTPicker1")->setDate(QDate::fromString(semester, Qt::ISODate));
    }
    press(&screen, "Command1");
    const RowSet rows = viewer.last().rows;
    QStringList shown;
    for (int r = 0; r < rows.size(); ++r)
        shown << rows.value(r, "学号").toString();
    QCOMPARE(shown, numbers);
    if (numbers.isEmpty()) {
        const QList<TextItem> items = viewer.last().layout.page(0).items;
        QVERIFY(std::any_of(items.begin(), items.end(),
                            [](const TextItem &item) { return item.band == BandKind::NoRows && item.text == NoRowsText; }));
    }
}

void TestReports::arrearsOfAHundredThousandRowsAddUpExactly()
{
    TestDb db;
    // 0.10 owed on each of 100,000 payments, two majors in turn.
    db::execute(Statement("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                          "INSERT INTO 交费表 (年级, 学号, 姓名, 专业, 学期, 日期, 本学期应交费用, 实际交费, 本次欠费) "
                          "SELECT '2004', CAST(100000 + i AS TEXT), '学生', "
                          "CASE WHEN i % 2 = 0 THEN '计算机' ELSE '英语' END, '2026-09-01', '2026-09-05', "
                          "'1500', '1499.90', '0.10' FROM n"));
    const RowSet rows = arrearsRows({});
    QCOMPARE(rows.size(), 100000);
    // Each total is carried by the row its footer follows.
    QCOMPARE(rows.value(49999, "专业小计").toString(), QString("英语 专业小计：50000 笔，欠费 5000.00 元"));
    QCOMPARE(rows.value(99999, "专业小计").toString(), QString("计算机 专业小计：50000 笔，欠费 5000.00 元"));
    QCOMPARE(rows.value(99999, "年级小计").toString(), QString("2004 年级小计：100000 笔，欠费 10000.00 元"));
    QCOMPARE(rows.value(99999, "总计").toString(), QString("总计：100000 笔，欠费 10000.00 元"));
}

void TestReports::arrearsPlainAmountsReadByTheEngine_data()
{
    QTest::addColumn<QString>("owed");
    QTest::addColumn<bool>("plain");

    for (const char *plain : {"0", "7", "250.5", "250.50", "0.10", "007.00", "999999999.99", "123456789"})
        QTest::newRow(plain) << QString(plain) << true;
    // Read here instead: sums typed otherwise, and what is not a sum.
    for (const char *other : {"1234567890", "1,250.50", " 1", "1 ", "+1", "-1", "12.", ".5", "1.505", "1.500", "1..5",
                              "1.2.3", "1e3", "１２３", "五百", "", "1\n"})
        QTest::newRow(other) << QString(other).replace("\\n", "\n") << false;
}

// The engine's fen are money::read's for plain decimal text, and it reads nothing else.
void TestReports::arrearsPlainAmountsReadByTheEngine()
{
    QFETCH(QString, owed);
    QFETCH(bool, plain);
    TestDb db;
    addPayment(db, {"2004", "2004001", "张三", "计算机", "2026-09-01", "1500", "0", owed});
    const QVariant fen =
        db::records(Statement(QString("SELECT %1 FROM 交费表").arg(dialect::plainFen("本次欠费")))).value(0).value(0);
    QCOMPARE(!fen.isNull(), plain);
    if (plain)
        QCOMPARE(fen.toLongLong(), *money::read(owed).fen);
}

// The list the engine counts and sums, read a page at a time, is the one read here whole: the
// same rows, totals and pages.
void TestReports::arrearsSummedByTheEngineAsHere()
{
    TestDb db;
    // Two grades, three majors and none, several pages; settled payments, typed in several
    // ways, and amounts that are not sums among them.
    qint64 fen = 0;
    int owing = 0;
    for (int i = 0; i < 180; ++i) {
        QString owed = QString("%1.%2").arg(i).arg(i % 10);
        if (i % 7 == 0)
            owed = QStringList{"0", "0.00", "0.0", "０"}.at(i / 7 % 4);
        else if (i % 11 == 0)
            owed = "五百";
        else if (i % 13 == 0)
            owed = TestDb::Null;
        else if (i == 100)
            owed = "1000";
        else {
            fen += i * 100 + i % 10 * 10;
            ++owing;
        }
        // A major left out and one left empty are one group.
        const QString major = i % 17 == 0 ? TestDb::Null : i % 19 == 0 ? "" : QStringList{"计算机", "英语", "数学"}.at(i / 2 % 3);
        addPayment(db, {QString::number(2004 + i % 2), QString("2004%1").arg(i, 3, 10, QChar('0')), "学生", major,
                        "2026-09-01", "1500", "0", owed});
    }
    const auto pages = [](const RowSet &rows) {
        const LaidOutReport report = layoutReport(Dat_QianFeiMD(), rows, a4Paper());
        QList<QStringList> texts;
        for (int p = 0; p < report.pageCount(); ++p) {
            QStringList page;
            for (const TextItem &item : report.page(p).items)
                page << item.text;
            texts << page;
        }
        return texts;
    };
    const RowSet byEngine = arrearsRows({});
    QVERIFY(!byEngine.groupEnds.isEmpty());
    const QString total = QString("总计：%1 笔，欠费 %2 元；另有 %3 笔金额无法识别，未计入")
                              .arg(owing + 1)
                              .arg(money::figures(fen + 100000))
                              .arg(byEngine.size() - owing - 1);
    QCOMPARE(byEngine.value(byEngine.size() - 1, "总计").toString(), total);
    const QList<QStringList> printed = pages(byEngine);
    QVERIFY(printed.size() > 2);

    // The same sum typed with a thousands separator: the list is read here.
    db::execute(Statement("UPDATE 交费表 SET 本次欠费 = '1,000.00' WHERE 本次欠费 = '1000'"));
    const RowSet here = arrearsRows({});
    QVERIFY(here.groupEnds.isEmpty());
    QCOMPARE(here, byEngine);
    QCOMPARE(pages(here), printed);
}
