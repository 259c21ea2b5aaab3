#include "tst_reports.h"

#include "support/fakeprompter.h"
#include "reports/printedreports.h"
#include "reports/reportlayout.h"
#include "reports/reportpainter.h"
#include "reports/reportpreview.h"

#include <QAction>
#include <QApplication>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace reports;

namespace {

RowSet gradeRows(int count)
{
    RowSet rows;
    rows.fields = {"学号", "姓名", "专业", "考试科目", "课程性质", "科目分数"};
    for (int r = 0; r < count; ++r)
        rows.rows << QVariantList{QStringLiteral("2004%1").arg(r, 3, 10, QLatin1Char('0')), "张伟", "计算机科学",
                                  "高等数学", "必修", 50 + r % 50};
    return rows;
}

QString runTool(const QString &tool, const QString &path)
{
    QProcess process;
    process.start(tool, {path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QSize paperOf(QPrinter *printer)
{
    const QRectF points = printer->pageLayout().fullRect(QPageLayout::Point);
    return QSize(qRound(points.width() * 20), qRound(points.height() * 20));
}

} // namespace

void TestReports::pdfEmbedsItsFontAndHasEveryPage_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");

    QTest::newRow("no rows") << 0 << 1;
    QTest::newRow("one page") << 20 << 1;
    QTest::newRow("three pages") << 80 << 3; // 34 rows on page one, 36 on page two
}

void TestReports::pdfEmbedsItsFontAndHasEveryPage()
{
    QFETCH(int, rows);
    QFETCH(int, pages);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("成绩报表.pdf"));
    const LaidOutReport layout = layoutReport(Dat_ChengJ(), gradeRows(rows), a4Paper());
    QCOMPARE(layout.pageCount(), pages);
    QVERIFY(writePdf(layout, path));

    const QString info = runTool(QStringLiteral("pdfinfo"), path);
    const QRegularExpressionMatch pageCount = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    QVERIFY2(pageCount.hasMatch(), qPrintable(info));
    QCOMPARE(pageCount.captured(1).toInt(), pages);
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));

    // name type encoding emb sub uni object ID; two heading lines first.
    const QStringList lines = runTool(QStringLiteral("pdffonts"), path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() > 2, "pdffonts listed no font");
    QStringList songFaces;
    for (const QString &line : lines.mid(2)) {
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY(columns.size() >= 7);
        const QString embedded = columns.at(columns.size() - 5);
        QVERIFY2(embedded == QLatin1String("yes"), qPrintable(QStringLiteral("not embedded: ") + line));
        if (columns.first().contains(QLatin1String("NotoSerifCJK")))
            songFaces << columns.first().section(QLatin1Char('+'), -1); // after a subset tag, if any
    }
    // The report font and the bold title font, both the Song face.
    QVERIFY2(songFaces.contains(QStringLiteral("NotoSerifCJKsc-Regular")), qPrintable(lines.join('\n')));
    QVERIFY2(songFaces.contains(QStringLiteral("NotoSerifCJKsc-Bold")), qPrintable(lines.join('\n')));
}

void TestReports::longValuesStopAtTheNextColumn()
{
    // Digits, since text extraction maps some Han characters to radicals.
    const QString number = QStringLiteral("2004001002003004005006007008009");
    RowSet rows;
    rows.fields = {"学号", "姓名", "联系电话"};
    rows.rows = {{number, "张三", "0571-88886666"}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    QVERIFY(writePdf(layoutReport(Dat_Strudent(), rows, a4Paper()), path));

    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(30000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    // 学号 has 1134 twips (0.79 inch) before the name column: a start of the number, not all of it.
    QVERIFY2(text.contains(QStringLiteral("2004001")), qPrintable(text));
    QVERIFY2(!text.contains(number), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("0571-88886666")), qPrintable(text));
}

void TestReports::pdfToAnUnwritablePlaceIsRefused()
{
    FakePrompter prompter;
    const QString path = QStringLiteral("/nonexistent-folder/成绩报表.pdf");
    QVERIFY(!writePdf(layoutReport(Dat_ChengJ(), gradeRows(3), a4Paper()), path));

    ReportPreview preview(Dat_ChengJ(), gradeRows(3));
    QVERIFY(!preview.savePdf(path));
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(prompter.last().text, QStringLiteral("无法写入文件：") + path);
    QCOMPARE(prompter.last().title, QStringLiteral("错误"));
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);

    // The same preview writes a file where it can.
    QTemporaryDir dir;
    QVERIFY(preview.savePdf(dir.filePath(QStringLiteral("r.pdf"))));
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY(runTool(QStringLiteral("pdfinfo"), dir.filePath(QStringLiteral("r.pdf"))).contains(QStringLiteral("Pages:")));
}

void TestReports::previewShowsTheReport()
{
    const RowSet rows = gradeRows(80);
    QString title;
    bool modal = false;
    QStringList firstActions;
    bool inView = true;
    int shownPages = -1;
    int expectedPages = -2;
    // The preview is modal: look at it from inside its event loop, then close it.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        title = dialog->windowTitle();
        modal = dialog->isModal();
        // Print and PDF come first on the tool bar, in view at the window's size.
        if (QToolBar *toolBar = dialog->findChild<QToolBar *>()) {
            const QList<QAction *> actions = toolBar->actions();
            for (QAction *action : actions.mid(0, 2)) {
                QWidget *button = toolBar->widgetForAction(action);
                firstActions << action->text();
                inView = inView && button && button->isVisible();
            }
        }
        if (auto *widget = dialog->findChild<QPrintPreviewWidget *>())
            shownPages = widget->pageCount();
        expectedPages = layoutReport(Dat_ChengJ(), rows, paperOf(dialog->printer())).pageCount();
        dialog->close();
    });
    poll.start(20);
    showReport(Dat_ChengJ(), rows, nullptr);

    QCOMPARE(title, QStringLiteral("成绩报表"));
    QVERIFY(modal);
    QCOMPARE(firstActions, QStringList({"打印", "导出PDF"}));
    QVERIFY(inView);
    QCOMPARE(shownPages, expectedPages);
}
