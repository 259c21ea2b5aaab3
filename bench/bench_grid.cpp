// Record grid benchmark: how soon the class entry screen shows its first rows, and what it
// costs in time and memory to bring every row of 班级表 into its grid, each beside the
// sqlite3 command-line program running the same SELECT to /dev/null.
//
//   bench_grid [rows ...]        default: 1000 100000 1000000
//
// Run it under QT_QPA_PLATFORM=offscreen on a machine without a display.

#include "benchsupport.h"
#include "classes/frm_addclass.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/sql.h"
#include "ui/pagedquerymodel.h"
#include "ui/recordgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace bench;

namespace {

const QString ListSql = QStringLiteral("select * from 班级表 order by 年级");

void fillClasses(int rows)
{
    db::Transaction transaction;
    db::execute(Statement(QStringLiteral(
        "INSERT INTO 班级表 (年级, 专业, 人数, 辅导员, 备注) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "SELECT CAST(1990 + abs(random()) % 40 AS TEXT), '专业' || (i % 97), CAST(20 + i % 40 AS TEXT), "
        "'辅导员' || (i % 500), '第' || i || '班的备注' FROM n"), {rows}));
    transaction.commit();
}

// Time until the entry screen has painted its first rows.
double firstRowsMs(Frm_AddClass *&screen)
{
    QElapsedTimer timer;
    timer.start();
    screen = new Frm_AddClass;
    screen->show();
    screen->grab(); // paints the visible rows
    return double(timer.nsecsElapsed()) / 1e6;
}

// Scrolling the grid itself to the end, page after page, painting as it goes.
Run scrollToEnd(RecordGrid *grid)
{
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    do {
        grid->scrollToBottom();
        QCoreApplication::processEvents();
    } while (grid->model()->canFetchMore({}));
    grid->viewport()->grab();
    return {double(timer.nsecsElapsed()) / 1e6, peakMiB()};
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 100000, 1000000};
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        std::printf("sqlite3 not found: its columns stay empty\n");

    {
        // The first window of a process loads fonts and styles; the program has done that
        // at its login window long before a class screen opens.
        QTemporaryDir dir;
        db::open(dir.filePath(QStringLiteral("warm-up.db")));
        Frm_AddClass *warmUp = nullptr;
        const double cold = firstRowsMs(warmUp);
        delete warmUp;
        db::close();
        std::printf("first window of the process (fonts, styles), empty table: %.1f ms\n", cold);
    }

    std::printf("%-9s | %-24s | %-34s | %-34s | %s\n", "rows", "first rows (sqlite3 all)",
                "fetch every row: ms, peak MiB", "scroll to the end: ms, peak MiB", "sqlite3 all: ms, peak MiB");
    for (const int rows : sizes) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("信息.db"));
        db::open(file);
        fillClasses(rows);
        const Run sqlite = sqlite3Select(file, ListSql);

        Frm_AddClass *screen = nullptr;
        const double first = firstRowsMs(screen);
        auto *grid = screen->findChild<RecordGrid *>(QStringLiteral("DataGrid1"));
        const double before = statusMiB("VmRSS:");
        const Run fetched = fetchEveryRow(grid);
        grid->refresh();
        const Run scrolled = scrollToEnd(grid);
        delete screen;
        db::close();

        std::printf("%-9d | %8.1f ms (%8.1f ms) | %10.1f ms (%4.1fx) %6.1f MiB | %10.1f ms %16.1f MiB | %8.1f ms %6.1f MiB\n",
                    rows, first, sqlite.ms, fetched.ms, fetched.ms / sqlite.ms, fetched.peakMiB, scrolled.ms,
                    scrolled.peakMiB, sqlite.ms, sqlite.peakMiB);
        std::printf("          resident before fetching: %.1f MiB; targets: first rows < 60 ms %s", before,
                    verdict(first < 60));
        if (rows == 100000)
            std::printf("; every row within 3x sqlite3 %s", verdict(fetched.ms <= 3 * sqlite.ms));
        if (rows >= 1000000)
            std::printf("; peak memory < 100 MB %s", verdict(qMax(fetched.peakMiB, scrolled.peakMiB) * 1.048576 < 100));
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
