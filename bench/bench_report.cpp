// Report benchmark, on generated grade rows: "统计打印" on the grade statistics screen until the
// preview shows page one, the memory with the preview open, and the PDF export (text layer
// repaired), beside the same rows as a CSV file converted to PDF by LibreOffice (when `soffice`
// is installed).
//
//   bench_report [rows]        (default 10000)

#include "benchsupport.h"

#include "app/startup.h"
#include "data/database.h"
#include "data/sql.h"
#include "reports/dat_main.h"
#include "reports/pdftext.h"
#include "reports/printedreports.h"
#include "reports/reportlayout.h"
#include "reports/frm_countchengj.h"
#include "reports/pageview.h"
#include "reports/reportpainter.h"
#include "reports/reportpreview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

int pdfPages(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished();
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void fillGrades(int count)
{
    const QStringList names = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏", "黄强"};
    const QStringList subjects = {"高等数学", "大学英语", "数据结构", "操作系统", "计算机网络"};
    const QStringList kinds = {"必修", "选修", "自开"};
    db::Transaction transaction;
    for (int i = 0; i < count; ++i) {
        db::insertRow(QStringLiteral("成绩表"),
                      {{"学号", QStringLiteral("2004%1").arg(i, 6, 10, QLatin1Char('0'))},
                       {"姓名", names.at(i % names.size())},
                       {"年级", "2004"},
                       {"专业", "计算机科学"},
                       {"学期", "2005-02-20"},
                       {"考试时间", "2005-06-28"},
                       {"考试科目", subjects.at(i % subjects.size())},
                       {"考试地点", "教学楼301"},
                       {"课程性质", kinds.at(i % kinds.size())},
                       {"科目分数", 40 + (i * 7) % 60}});
    }
    transaction.commit();
}

// The report's columns as CSV, captions first, UTF-8.
void writeCsv(const reports::RowSet &rows, const QString &path)
{
    const QStringList fields = {"学号", "姓名", "专业", "考试科目", "课程性质", "科目分数"};
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&file);
    out << "学号:,姓名:,专业:,考试科目:,课程性质:,科目分数:\n";
    for (int r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (const QString &field : fields)
            cells << reports::printedText(rows.value(r, field));
        out << cells.join(QLatin1Char(',')) << '\n';
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    app::installLanguage(application);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;

    QTemporaryDir dir;
    db::open(dir.filePath(QStringLiteral("信息.db")));
    fillGrades(count);

    // "统计打印" on the grade statistics screen, nothing ticked, until the preview window
    // has painted page one; memory with the preview open.
    bench::resetPeak();
    Frm_CountChengJ screen;
    screen.show();
    QElapsedTimer timer;
    double firstPageMs = -1;
    double previewPeak = -1;
    int previewPages = 0;
    int pagesPainted = 0;
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<reports::ReportPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        preview->grab(); // paints what is in view
        firstPageMs = timer.nsecsElapsed() / 1e6;
        previewPages = preview->view()->pageCount();
        // Scroll to page 2,000 (or the last), as a user would type it in the page box.
        preview->view()->showPage(qMin(1999, previewPages - 1));
        preview->grab();
        pagesPainted = preview->view()->pagesRendered();
        previewPeak = bench::peakMiB();
        preview->close();
    });
    timer.start();
    screen.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    const reports::CommandRecordset &recordset = reports::Dat_Main().rsDat_ChengJ;

    // "导出PDF": every page laid out, painted and its text layer repaired.
    const reports::LaidOutReport report = reports::layoutReport(reports::Dat_ChengJ(), recordset.rows(), reports::a4Paper());
    const QString pdf = dir.filePath(QStringLiteral("成绩报表.pdf"));
    bench::resetPeak();
    timer.restart();
    const bool written = bool(reports::writePdf(report, pdf));
    const double pdfMs = timer.nsecsElapsed() / 1e6;
    const double pdfPeak = bench::peakMiB();
    const double pagesPerSecond = report.pageCount() / (pdfMs / 1000.0);

    // The text layer repair alone, on the file just written (it is part of the export above).
    const QString repaired = dir.filePath(QStringLiteral("成绩报表-文字.pdf"));
    QString repairError;
    timer.restart();
    const bool repairedOk = reports::repairTextLayer(pdf, repaired, &repairError);
    const double repairMs = timer.nsecsElapsed() / 1e6;

    std::printf("rows                      %d\n", recordset.rows().size());
    std::printf("统计打印 -> page 1        %8.1f ms   (%d pages; target <= 300 ms)\n", firstPageMs, previewPages);
    std::printf("preview open, page 2000   peak %.1f MB, %d pages painted in all   (target <= 120 MB)\n", previewPeak,
                pagesPainted);
    std::printf("PDF export                %8.1f ms   %.0f pages/s   %s, %d pages, %.1f MB, peak %.1f MB   "
                "(target >= 400 pages/s)\n",
                pdfMs, pagesPerSecond, written ? "written" : "NOT WRITTEN", pdfPages(pdf),
                QFileInfo(pdf).size() / 1048576.0, pdfPeak);
    if (repairedOk)
        std::printf("  of which text layer     %8.1f ms   %.1f%% of the rest (target <= 10%%)\n", repairMs,
                    100 * repairMs / (pdfMs - repairMs));
    else
        std::printf("  text layer repair       FAILED: %s\n", qPrintable(repairError));

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        std::printf("LibreOffice               not installed (soffice not found)\n");
        return 0;
    }
    const QString csv = dir.filePath(QStringLiteral("grades.csv"));
    writeCsv(recordset.rows(), csv);
    // A profile of its own, so a running office cannot interfere; the first run creates
    // it and is reported apart.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    auto convert = [&] {
        QProcess office;
        office.setWorkingDirectory(dir.path());
        QElapsedTimer clock;
        clock.start();
        office.start(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                               QStringLiteral("--infilter=CSV:44,34,76,1"), QStringLiteral("--convert-to"),
                               QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), csv});
        office.waitForFinished(600000);
        return clock.nsecsElapsed() / 1e6;
    };
    const double firstOfficeMs = convert();
    const double officeMs = convert();
    const QString officePdf = dir.filePath(QStringLiteral("grades.pdf"));
    std::printf("LibreOffice first start   %8.1f ms   (creates its profile; not compared)\n", firstOfficeMs);
    std::printf("LibreOffice CSV -> PDF    %8.1f ms   %d pages   (%.1fx slower than the PDF export; target >= 5x)\n",
                officeMs, pdfPages(officePdf), officeMs / pdfMs);
    std::printf("  per page                %8.2f ms   vs %.2f ms\n", officeMs / qMax(1, pdfPages(officePdf)),
                pdfMs / report.pageCount());
    return 0;
}
