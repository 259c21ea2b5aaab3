// Exchange benchmark: every archive row written to .xlsx (libxlsxwriter in constant-memory
// mode) and to .csv as the grid export writes them, time and peak memory, beside LibreOffice
// converting the same CSV file to .xlsx (when `soffice` is installed); then the .csv imported
// into an empty archive as far as the preview (read, every row checked), time and peak memory.
//
//   bench_exchange [rows ...]        default: 10000 100000

#include "benchsupport.h"

#include "archive/archivetable.h"
#include "engine/database.h"
#include "engine/schema.h"
#include "engine/sql.h"
#include "exchange/importrules.h"
#include "exchange/sheetreader.h"
#include "exchange/tableexport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

using namespace bench;

namespace {

// Students with zero-led numbers, Chinese text, and now and then a remark that needs quoting.
void fillArchive(int rows)
{
    db::Transaction transaction;
    db::execute(Statement(QStringLiteral(
        "INSERT INTO 学生档案 (学号, 姓名, 年级, 专业, 性别, 出生年月, 民族, 籍贯, 政治面貌, 家庭地址, "
        "邮政编码, 联系电话, 入学时间, 备注) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "SELECT printf('%08d', i), '学生' || i, CAST(2000 + i % 10 AS TEXT), "
        "'专业' || (i % 37), CASE i % 2 WHEN 0 THEN '男' ELSE '女' END, "
        "date('1980-01-01', '+' || (i % 5844) || ' days'), '汉', '浙江', '团员', "
        "'杭州市某路' || i || '号', '031000', '0571-' || (80000000 + i), '2004-09-01', "
        "CASE i % 50 WHEN 0 THEN '转学, \"借读\"' ELSE ' ' END FROM n"),
                          {rows}));
    transaction.commit();
}

struct Written
{
    Run run;
    qint64 rows = 0;
    double fileMiB = 0;
};

// One export, its time, and the peak memory it took above what the process held before.
Written exportArchive(exchange::Format format, const QString &path)
{
    QList<exchange::Column> columns;
    for (const QString &field : schema::fieldsOf(schema::Archive))
        columns << exchange::Column{field, exchange::kindOf(field), 12};
    const double before = statusMiB("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const exchange::WriteResult result = exchange::writeStatement(format, path, archive::allStudents(), columns);
    Written written;
    written.run = {double(timer.nsecsElapsed()) / 1e6, peakMiB() - before};
    written.rows = result.outcome == exchange::WriteResult::Written ? result.rows : -1;
    written.fileMiB = QFileInfo(path).size() / 1048576.0;
    return written;
}

// Rows in a spreadsheet file as liborcus reads it, the captions included.
qint64 rowsIn(const QString &path)
{
    QString error;
    const auto sheet = exchange::readSheet(path, &error);
    return sheet ? sheet->size() : -1;
}

struct Checked
{
    Run run;
    int ready = -1;
};

// The import of a file as far as its preview: read, and every row given its verdict against
// the open (empty) archive; the time and the peak memory above what the process held before.
Checked importArchive(const QString &path)
{
    releaseFreedMemory();
    const double before = statusMiB("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    QString error;
    std::optional<QList<exchange::SheetRow>> sheet = exchange::readSheet(path, &error);
    std::optional<exchange::ImportPlan> plan;
    if (sheet)
        plan = exchange::planImport(archive::importTarget(), std::move(*sheet));
    Checked checked;
    checked.run = {double(timer.nsecsElapsed()) / 1e6, peakMiB() - before};
    checked.ready = plan ? plan->readyCount() : -1;
    return checked;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000};
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    QTemporaryDir officeHome;
    // A profile of its own, so that a running office cannot interfere; the first start
    // creates it and is reported apart.
    const QString profile =
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(officeHome.filePath(QStringLiteral("profile"))).toString();
    if (soffice.isEmpty()) {
        std::printf("LibreOffice not installed (soffice not found): its columns stay empty\n");
    } else {
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("empty.csv"));
        QFile(csv).open(QIODevice::WriteOnly);
        const Run first = runMeasured({soffice, profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                       QStringLiteral("xlsx"), QStringLiteral("--outdir"), dir.path(), csv});
        std::printf("LibreOffice first start (creates its profile, not compared): %.0f ms\n", first.ms);
    }

    std::printf("%-8s | %-36s | %-36s | %-28s | %s\n", "rows", ".xlsx: ms, peak MiB above start, file",
                ".csv: ms, peak MiB above start, file", "LibreOffice CSV -> .xlsx", "xlsx 5x faster");
    for (const int rows : sizes) {
        QTemporaryDir dir;
        db::open(dir.filePath(QStringLiteral("信息.db")));
        fillArchive(rows);
        const QString xlsx = dir.filePath(QStringLiteral("档案.xlsx"));
        const QString csv = dir.filePath(QStringLiteral("档案.csv"));
        const Written toXlsx = exportArchive(exchange::Format::Xlsx, xlsx);
        const Written toCsv = exportArchive(exchange::Format::Csv, csv);
        db::execute(Statement(QStringLiteral("DELETE FROM 学生档案")));
        const Checked imported = importArchive(csv);
        db::close();

        Run office;
        QString officeFile;
        if (!soffice.isEmpty()) {
            const QString outdir = dir.filePath(QStringLiteral("office"));
            office = runMeasured({soffice, profile, QStringLiteral("--headless"),
                                  QStringLiteral("--infilter=CSV:44,34,76,1"), QStringLiteral("--convert-to"),
                                  QStringLiteral("xlsx"), QStringLiteral("--outdir"), outdir, csv});
            officeFile = outdir + QStringLiteral("/档案.xlsx");
        }
        std::printf("%-8d | %8.0f ms %6.1f MiB %6.1f MB       | %8.0f ms %6.1f MiB %6.1f MB       | ", rows,
                    toXlsx.run.ms, toXlsx.run.peakMiB, toXlsx.fileMiB, toCsv.run.ms, toCsv.run.peakMiB, toCsv.fileMiB);
        if (office.ms > 0)
            std::printf("%8.0f ms %6.1f MiB (%.1fx) | %s\n", office.ms, office.peakMiB, office.ms / toXlsx.run.ms,
                        verdict(office.ms >= 5 * toXlsx.run.ms));
        else
            std::printf("%-28s |\n", "-");
        // What was written, read back: every row and the captions.
        std::printf("         read back: .xlsx %lld rows, .csv %lld rows", rowsIn(xlsx), rowsIn(csv));
        if (!officeFile.isEmpty())
            std::printf(", LibreOffice's .xlsx %lld rows", rowsIn(officeFile));
        std::printf(" (expected %d)\n", rows + 1);
        std::printf("         import of the .csv up to its preview: %.0f ms, %.1f MiB above start, %d rows ready "
                    "(expected %d)\n",
                    imported.run.ms, imported.run.peakMiB, imported.ready, rows);
        std::fflush(stdout);
    }
    return 0;
}
