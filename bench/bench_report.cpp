// Report benchmark, on generated grade rows: "统计打印" on the grade statistics screen until the
// preview shows page one, the memory with the preview open, and the PDF export (text layer
// repaired), beside the same rows as a CSV file converted to PDF by LibreOffice (when `soffice`
// is installed). With a server (--server CONNINFO of its maintenance database, or
// MORVANE_TEST_SERVER), the same rows are measured again in a database of their own on it.
//
//   bench_report [--server CONNINFO] [rows]        (default 10000)

#include "benchsupport.h"

#include "app/startup.h"
#include "engine/database.h"
#include "engine/sql.h"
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
#include <functional>
#include <optional>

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

struct Figures
{
    const char *engine = "";
    int rows = 0;
    double residentBefore = -1;
    double firstPageMs = -1;
    int previewPages = 0;
    int pagesPainted = 0;
    double previewPeak = -1;
    double pdfMs = -1;
    int pageCount = 0;
    bool written = false;
    int pdfPages = -1;
    double pdfMB = -1;
    double pdfPeak = -1;
    bool repairedOk = false;
    double repairMs = -1;
    QString repairError;
    double readMs = -1;
};

// "统计打印" once, the preview closed as soon as it has painted: the first window of a process
// loads fonts and styles, which the program has done at its login window long before, and
// which would otherwise fall on whichever engine is measured first.
double warmUp()
{
    Frm_CountChengJ screen;
    screen.show();
    QElapsedTimer timer;
    double ms = -1;
    QTimer::singleShot(0, [&] {
        if (auto *preview = qobject_cast<reports::ReportPreview *>(QApplication::activeModalWidget())) {
            preview->grab();
            ms = timer.nsecsElapsed() / 1e6;
            preview->close();
        }
    });
    timer.start();
    screen.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    reports::Dat_Main().rsDat_ChengJ.close();
    return ms;
}

// The clerk's steps on the program's open database. The report's columns are also written
// to `csv` when one is named.
Figures measureReport(const QTemporaryDir &dir, const QString &csv)
{
    bench::releaseFreedMemory();
    Figures figures;
    figures.engine = bench::engineName();
    figures.residentBefore = bench::statusMiB("VmRSS:");

    // "统计打印" on the grade statistics screen, nothing ticked, until the preview window
    // has painted page one; memory with the preview open.
    bench::resetPeak();
    Frm_CountChengJ screen;
    screen.show();
    QElapsedTimer timer;
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<reports::ReportPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        preview->grab(); // paints what is in view
        figures.firstPageMs = timer.nsecsElapsed() / 1e6;
        figures.previewPages = preview->view()->pageCount();
        // Scroll to page 2,000 (or the last), as a user would type it in the page box.
        preview->view()->showPage(qMin(1999, figures.previewPages - 1));
        preview->grab();
        figures.pagesPainted = preview->view()->pagesRendered();
        figures.previewPeak = bench::peakMiB();
        preview->close();
    });
    timer.start();
    screen.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    reports::CommandRecordset &recordset = reports::Dat_Main().rsDat_ChengJ;
    figures.rows = recordset.rows().size();

    {
        // "导出PDF": every page laid out, painted and its text layer repaired.
        const reports::LaidOutReport report =
            reports::layoutReport(reports::Dat_ChengJ(), recordset.rows(), reports::a4Paper());
        const QString pdf = dir.filePath(QStringLiteral("成绩报表-%1.pdf").arg(QLatin1String(figures.engine)));
        bench::resetPeak();
        timer.restart();
        figures.written = bool(reports::writePdf(report, pdf));
        figures.pdfMs = timer.nsecsElapsed() / 1e6;
        figures.pdfPeak = bench::peakMiB();
        figures.pageCount = report.pageCount();
        figures.pdfPages = pdfPages(pdf);
        figures.pdfMB = QFileInfo(pdf).size() / 1048576.0;

        // The text layer repair alone, on the file just written (it is part of the export above).
        const QString repaired = dir.filePath(QStringLiteral("成绩报表-%1-文字.pdf").arg(QLatin1String(figures.engine)));
        timer.restart();
        figures.repairedOk = reports::repairTextLayer(pdf, repaired, &figures.repairError);
        figures.repairMs = timer.nsecsElapsed() / 1e6;
    }
    {
        // Reading the report's rows alone (its count, then every row), as the export reads them.
        reports::CommandRecordset again(recordset.name(), recordset.source());
        timer.restart();
        again.open(recordset.source());
        again.rows().readAll();
        figures.readMs = timer.nsecsElapsed() / 1e6;
    }
    if (!csv.isEmpty())
        writeCsv(recordset.rows(), csv);
    recordset.close(); // its statement goes before the connection does
    return figures;
}

// `text` followed by blanks up to `columns` as a terminal shows it (a Chinese character takes two).
QByteArray padded(const QString &text, int columns)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return (text + QString(qMax(0, columns - width), QLatin1Char(' '))).toUtf8();
}

// One line per engine under the caption.
void printLines(const QString &caption, const QList<Figures> &runs, const std::function<void(const Figures &)> &line)
{
    for (qsizetype i = 0; i < runs.size(); ++i) {
        std::printf("%s%-10s  ", padded(i == 0 ? caption : QString(), 26).constData(), runs.at(i).engine);
        line(runs.at(i));
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    app::installLanguage(application);
    QStringList arguments = application.arguments();
    const std::optional<server::Address> server = bench::serverOption(arguments);
    const int count = arguments.size() > 1 ? arguments.at(1).toInt() : 10000;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("信息.db"));
    const QString csv = dir.filePath(QStringLiteral("grades.csv"));
    db::open(file);
    fillGrades(count);
    const double coldMs = warmUp();
    QList<Figures> runs;
    runs << measureReport(dir, soffice.isEmpty() ? QString() : csv);
    db::close();
    double filled = -1;
    if (server) {
        // The same rows on the server.
        bench::ServerDatabase database(*server);
        filled = database.fillFrom(file);
        runs << measureReport(dir, {});
        db::close();
    }

    std::printf("rows                      %d\n", runs.first().rows);
    std::printf("first preview of the process (fonts, styles; not measured below): %.1f ms\n", coldMs);
    if (server)
        std::printf("PostgreSQL                %s; the same rows copied into a database of their own in %.2f s\n",
                    qPrintable(server::describe(*server)), filled / 1000);
    printLines(QStringLiteral("resident before"), runs, [](const Figures &f) { std::printf("%8.1f MB", f.residentBefore); });
    printLines(QStringLiteral("统计打印 -> page 1"), runs, [](const Figures &f) {
        std::printf("%8.1f ms   (%d pages; target <= 300 ms %s)", f.firstPageMs, f.previewPages,
                    bench::verdict(f.firstPageMs >= 0 && f.firstPageMs <= 300));
    });
    printLines(QStringLiteral("preview open, page 2000"), runs, [](const Figures &f) {
        std::printf("peak %.1f MB, %d pages painted in all   (target <= 120 MB %s)", f.previewPeak, f.pagesPainted,
                    bench::verdict(f.previewPeak >= 0 && f.previewPeak * 1.048576 <= 120));
    });
    printLines(QStringLiteral("PDF export"), runs, [](const Figures &f) {
        const double pagesPerSecond = f.pageCount / (f.pdfMs / 1000.0);
        std::printf("%8.1f ms   %.0f pages/s   %s, %d pages, %.1f MB, peak %.1f MB   (target >= 400 pages/s %s)", f.pdfMs,
                    pagesPerSecond, f.written ? "written" : "NOT WRITTEN", f.pdfPages, f.pdfMB, f.pdfPeak,
                    bench::verdict(pagesPerSecond >= 400));
    });
    printLines(QStringLiteral("  of which text layer"), runs, [](const Figures &f) {
        if (f.repairedOk)
            std::printf("%8.1f ms   %.1f%% of the rest (target <= 10%% %s)", f.repairMs,
                        100 * f.repairMs / (f.pdfMs - f.repairMs), bench::verdict(f.repairMs <= 0.1 * (f.pdfMs - f.repairMs)));
        else
            std::printf("FAILED: %s", qPrintable(f.repairError));
    });
    printLines(QStringLiteral("rows read alone"), runs, [](const Figures &f) {
        std::printf("%8.1f ms   (the statement's count, then every row; not part of a target)", f.readMs);
    });

    if (soffice.isEmpty()) {
        std::printf("LibreOffice               not installed (soffice not found)\n");
        return 0;
    }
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
    const int officePages = pdfPages(officePdf);
    std::printf("LibreOffice first start   %8.1f ms   (creates its profile; not compared)\n", firstOfficeMs);
    std::printf("LibreOffice CSV -> PDF    %8.1f ms   %d pages\n", officeMs, officePages);
    printLines(QStringLiteral("  vs the PDF export"), runs, [&](const Figures &f) {
        std::printf("%.1fx slower   (target >= 5x %s); per page %.2f ms vs %.2f ms", officeMs / f.pdfMs,
                    bench::verdict(officeMs >= 5 * f.pdfMs), officeMs / qMax(1, officePages), f.pdfMs / f.pageCount);
    });
    return 0;
}
