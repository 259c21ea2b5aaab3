#include "tst_reports.h"

#include "support/buildtree.h"
#include "support/fakechooser.h"
#include "support/fakeprompter.h"
#include "ui/screen.h"
#include "reports/printedreports.h"
#include "reports/pageview.h"
#include "reports/reportlayout.h"
#include "reports/reportpainter.h"
#include "reports/reportpreview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QSpinBox>
#include <QStatusBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>
#include <optional>

using namespace reports;

namespace {

RowSet gradeRows(int count)
{
    RowSet rows;
    rows.fields = {"学号", "姓名", "专业", "考试科目", "课程性质", "科目分数"};
    for (int r = 0; r < count; ++r)
        rows.append({QStringLiteral("2004%1").arg(r, 3, 10, QLatin1Char('0')), "张伟", "计算机科学", "高等数学",
                     "必修", 50 + r % 50});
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
    rows.append({number, "张三", "0571-88886666"});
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

void TestReports::longValuesAreCutWhereTheyFit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width"); // in widths of "8"

    QTest::newRow("fits whole") << QStringLiteral("2004001") << 10.0;
    QTest::newRow("cut") << QStringLiteral("20040010020030040050") << 7.5;
    QTest::newRow("Chinese") << QStringLiteral("浙江省杭州市西湖区文一路一百号") << 9.0;
    QTest::newRow("no room") << QStringLiteral("abc") << 0.0;
    QTest::newRow("never between a surrogate pair") << QStringLiteral("𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇") << 5.0;
    QTest::newRow("as long as a text box holds") << QStringLiteral("备注").repeated(16384) << 12.0;
}

void TestReports::longValuesAreCutWhereTheyFit()
{
    QFETCH(QString, text);
    QFETCH(qreal, width);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    const QFontMetricsF metrics(font);
    const qreal room = width * metrics.horizontalAdvance(QLatin1Char('8'));
    const QString cut = fittedText(text, metrics, room);

    // The longest start that fits, ending between characters.
    QVERIFY(text.startsWith(cut));
    QVERIFY(metrics.horizontalAdvance(cut) <= room);
    if (cut.size() < text.size()) {
        const qsizetype next = cut.size() + (text.at(cut.size()).isHighSurrogate() ? 2 : 1);
        QVERIFY(metrics.horizontalAdvance(text.left(next)) > room);
    }
    QVERIFY(cut.isEmpty() || !cut.back().isHighSurrogate());
}

void TestReports::pdfIsReplacedOnlyWhenWritten()
{
    FakePrompter prompter;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("成绩报表.pdf"));
    const QByteArray earlier("an earlier export");
    const auto writeEarlier = [&] {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    };
    const auto contents = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const LaidOutReport layout = layoutReport(Dat_ChengJ(), gradeRows(120), a4Paper());
    QVERIFY(layout.pageCount() >= 3);

    // Cancelled on page two: the earlier file stays, and no stray file is left beside it.
    writeEarlier();
    QList<int> asked;
    const PdfResult cancelled = writePdf(layout, path, [&](int page, int pages) {
        asked << page;
        return pages == layout.pageCount() && page < 2;
    });
    QCOMPARE(cancelled.outcome, PdfResult::Cancelled);
    QCOMPARE(asked, QList<int>({0, 1, 2}));
    QCOMPARE(contents(), earlier);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"成绩报表.pdf"});

    // Written: the new report replaces it.
    QVERIFY(writePdf(layout, path));
    QVERIFY(contents().startsWith("%PDF"));

    // The preview's "导出PDF" asks the file chooser, as every file dialog does: cancelled, nothing
    // is written; a file chosen is.
    {
        FakeChooser chooser;
        ReportPreview preview(Dat_ChengJ(), gradeRows(3));
        writeEarlier();
        preview.findChild<QAction *>("exportPdf")->trigger();
        QCOMPARE(chooser.titles, QStringList{"导出PDF"});
        QCOMPARE(contents(), earlier);
        chooser.answer = path;
        preview.findChild<QAction *>("exportPdf")->trigger();
        QVERIFY(contents().startsWith("%PDF"));
        QCOMPARE(prompter.shown().size(), 0);
    }

    // A folder that does not exist: refused with the reason, through the preview too.
    const QString nowhere = QStringLiteral("/nonexistent-folder/成绩报表.pdf");
    const PdfResult failed = writePdf(layout, nowhere);
    QCOMPARE(failed.outcome, PdfResult::Failed);
    QVERIFY(!failed.reason.isEmpty());
    ReportPreview preview(Dat_ChengJ(), gradeRows(3));
    QVERIFY(!preview.savePdf(nowhere));
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY2(prompter.last().text.startsWith(QStringLiteral("无法写入文件：") + nowhere + "\n"),
             qPrintable(prompter.last().text));
    QCOMPARE(prompter.last().title, QStringLiteral("错误"));
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);

    // The same preview writes where it can and says where.
    QVERIFY(preview.savePdf(path));
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(preview.findChild<QStatusBar *>()->currentMessage(), QStringLiteral("已保存到 ") + path);
}

void TestReports::printingToAnUnwritableFileIsReported()
{
    FakePrompter prompter;
    ReportPreview preview(Dat_ChengJ(), gradeRows(3));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("/nonexistent-folder/打印.pdf"));
    QVERIFY(!preview.print(printer));
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY2(prompter.last().text.startsWith(QStringLiteral("无法写入文件：/nonexistent-folder/打印.pdf\n")),
             qPrintable(prompter.last().text));
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);

    // Printed to a file it can write: every page, no message, and its text searchable as
    // printed (高 would come out as a radical otherwise).
    QTemporaryDir dir;
    printer.setOutputFileName(dir.filePath(QStringLiteral("打印.pdf")));
    QVERIFY(preview.print(printer));
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY(runTool(QStringLiteral("pdfinfo"), printer.outputFileName()).contains(QStringLiteral("Pages:")));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), printer.outputFileName(), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("高等数学")));
}

void TestReports::pdfWithoutAWholeModuleSaysSo_data()
{
    QTest::addColumn<std::optional<qint64>>("cutTo"); // what ModuleCut keeps of the module; none: no module
    QTest::addColumn<QString>("told"); // a pattern, after the line naming the PDF; <module>: the module's path

    const QString cut = QStringLiteral("无法载入保存 PDF 文件所需的文件 <module>（%1），请重新安装 Morvane。");
    QTest::newRow("missing") << std::optional<qint64>() << "找不到保存 PDF 文件所需的文件 <module>，请重新安装 Morvane。";
    QTest::newRow("empty") << std::optional<qint64>(0) << cut.arg("不是本机可以使用的程序文件");
    QTest::newRow("cut to 4 KiB") << std::optional<qint64>(4096) << cut.arg("文件不完整：只有 4096 字节，至少应有 \\d+ 字节");
    QTest::newRow("cut to 64 KiB") << std::optional<qint64>(65536)
                                   << cut.arg("文件不完整：只有 65536 字节，至少应有 \\d+ 字节");
    QTest::newRow("last byte missing") << std::optional<qint64>(-1)
                                       << cut.arg("文件不完整：只有 \\d+ 字节，至少应有 \\d+ 字节");
}

// The program starts without the PDF text module, or with one cut short (which would be mapped
// and die on its first use); saving a PDF says so and leaves the earlier file as it was.
void TestReports::pdfWithoutAWholeModuleSaysSo()
{
    QFETCH(std::optional<qint64>, cutTo);
    QFETCH(QString, told);

    FakePrompter prompter;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("成绩报表.pdf"));
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier export");
    }
    ReportPreview preview(Dat_ChengJ(), gradeRows(3));
    {
        const QString name = QStringLiteral("libmorvane_pdftext.so");
        const std::unique_ptr<ModuleMissing> missing =
            cutTo ? std::make_unique<ModuleCut>(name, *cutTo) : std::make_unique<ModuleMissing>(name);
        QVERIFY(!preview.savePdf(path));
        const QString moduleFile = QDir(missing->folder()).filePath(name);
        told.replace(QStringLiteral("<module>"), QRegularExpression::escape(moduleFile));
        const QRegularExpression wanted(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(QStringLiteral("无法写入文件：%1\n").arg(path)) + told));
        QCOMPARE(prompter.shown().size(), 1);
        QVERIFY2(wanted.match(prompter.last().text).hasMatch(), qPrintable(prompter.last().text));
        QCOMPARE(prompter.last().icon, ui::Icon::Critical);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("an earlier export"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"成绩报表.pdf"});
    // With the module there again, the same preview writes.
    QVERIFY(preview.savePdf(path));
}

void TestReports::pdfWithoutATemporaryFolderSaysWhere_data()
{
    QTest::addColumn<QString>("folder"); // TMPDIR, in the test's folder
    QTest::addColumn<bool>("isFile");

    // Folders the test cannot write even as root.
    QTest::newRow("missing") << "不存在" << false;
    QTest::newRow("a file") << "文件" << true;
}

// Qt's PDF is written in the temporary folder first: when that fails, the message names the
// folder, not the PDF's own place.
void TestReports::pdfWithoutATemporaryFolderSaysWhere()
{
    QFETCH(QString, folder);
    QFETCH(bool, isFile);

    QTemporaryDir dir;
    const QString temporary = dir.filePath(folder);
    if (isFile) {
        QFile file(temporary);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.toLocal8Bit());
    const auto restore = qScopeGuard([&] {
        if (before.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", before);
    });

    FakePrompter prompter;
    ReportPreview preview(Dat_ChengJ(), gradeRows(3));
    const QString path = dir.filePath(QStringLiteral("成绩报表.pdf"));
    QVERIFY(!preview.savePdf(path));
    QCOMPARE(prompter.shown().size(), 1);
    const QString start = QStringLiteral("无法写入文件：%1\n无法在临时文件夹 %2 中建立文件：").arg(path, temporary);
    QVERIFY2(prompter.last().text.startsWith(start) && prompter.last().text.size() > start.size(),
             qPrintable(prompter.last().text));
    QVERIFY(!QFile::exists(path));
}

void TestReports::previewShowsTheReport()
{
    const RowSet rows = gradeRows(3000);
    ReportPreview *shown = nullptr;
    QStringList seen;
    // The preview is modal: look at it from inside its event loop, then close it.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        poll.stop();
        shown = preview;
        const auto closeAtLast = qScopeGuard([preview] { preview->close(); });
        QTest::qWait(50);
        seen << preview->windowTitle();
        PageView *view = preview->view();
        const int pages = preview->layout().pageCount();
        QCOMPARE(view->pageCount(), pages);
        QCOMPARE(preview->findChild<QLabel *>("pageCount")->text(), QStringLiteral(" 共 %1 页 ").arg(pages));
        // Opened on the screen and no smaller than the report's client size, page one at fit
        // width, few pages painted.
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(preview->frameGeometry()));
        QVERIFY(preview->width() >= twips(Dat_ChengJ().windowWidth));
        QVERIFY(preview->height() >= twips(Dat_ChengJ().windowHeight));
        QCOMPARE(view->zoom(), PageView::Zoom::FitWidth);
        QCOMPARE(view->currentPage(), 0);
        QVERIFY2(view->pagesRendered() <= 3, qPrintable(QString::number(view->pagesRendered())));
        // Every tool-bar control in view at that size, none behind the overflow arrow.
        auto *toolBar = preview->findChild<QToolBar *>();
        for (QAction *action : toolBar->actions()) {
            if (action->isSeparator())
                continue;
            QWidget *control = toolBar->widgetForAction(action);
            QVERIFY2(control && control->isVisible(), qPrintable(action->objectName()));
            QVERIFY2(toolBar->rect().contains(control->geometry()), qPrintable(action->objectName()));
        }
        // Keys and the page number box move through the pages.
        QTest::keyClick(view, Qt::Key_PageDown);
        QCOMPARE(view->currentPage(), 1);
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentPage(), pages - 1);
        auto *pageBox = preview->findChild<QSpinBox *>("pageNumber");
        QCOMPARE(pageBox->value(), pages);
        pageBox->setValue(50);
        QCOMPARE(view->currentPage(), 49);
        QTest::keyClick(view, Qt::Key_PageUp);
        QCOMPARE(pageBox->value(), 49);
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(view->currentPage(), 0);
        // Zoom: a whole page in view, then twice the size.
        auto *zoom = preview->findChild<QComboBox *>("zoom");
        const double fitWidth = view->scale();
        zoom->setCurrentText(QStringLiteral("适合页面"));
        QVERIFY(view->scale() < fitWidth);
        zoom->setCurrentText(QStringLiteral("200%"));
        QCOMPARE(view->scale(), view->logicalDpiX() / 1440.0 * 2);
        QVERIFY(view->pagesRendered() < 20);
        // Ctrl+P is the print command.
        QCOMPARE(preview->printAction()->shortcut(), QKeySequence(QKeySequence::Print));
        // The window can be resized.
        const QSize opened = preview->size();
        preview->resize(opened - QSize(200, 100));
        QCOMPARE(preview->size(), opened - QSize(200, 100));
    });
    poll.start(20);
    showReport(Dat_ChengJ(), rows, nullptr);

    QVERIFY(shown);
    QCOMPARE(seen, QStringList{"成绩报表"});
}
