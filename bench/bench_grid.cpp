// Record grid benchmark: how soon the class entry screen shows its first rows, and what it
// costs in time and memory to bring every row of 班级表 into its grid, each beside the
// engine's command-line program (sqlite3, psql) running the same SELECT to /dev/null. With a
// server (--server CONNINFO of its maintenance database, or MORVANE_TEST_SERVER), the same
// rows are measured again in a database of their own on it.
//
//   bench_grid [--server CONNINFO] [rows ...]        default: 1000 100000 1000000
//
// Run it under QT_QPA_PLATFORM=offscreen on a machine without a display.

#include "benchsupport.h"
#include "classes/frm_addclass.h"
#include "engine/database.h"
#include "engine/dialect.h"
#include "engine/schema.h"
#include "engine/sql.h"
#include "ui/pagedquerymodel.h"
#include "ui/recordgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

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

struct Figures
{
    const char *engine = "";
    const char *client = ""; // the engine's command-line program
    double first = -1;
    double before = -1; // resident before fetching, MiB
    Run fetched;
    Run scrolled;
    Run own; // the client running the same SELECT
    double filledMs = -1; // copying the rows onto the server
};

// The class entry screen on the program's open database.
Figures measureScreen()
{
    releaseFreedMemory();
    Figures figures;
    figures.engine = engineName();
    Frm_AddClass *screen = nullptr;
    figures.first = firstRowsMs(screen);
    auto *grid = screen->findChild<RecordGrid *>(QStringLiteral("DataGrid1"));
    figures.before = statusMiB("VmRSS:");
    figures.fetched = fetchEveryRow(grid);
    grid->refresh();
    figures.scrolled = scrollToEnd(grid);
    delete screen;
    return figures;
}

void printFigures(int rows, const Figures &f)
{
    std::printf("%-9d | %-10s | %8.1f ms (%8.1f ms) | %10.1f ms (%4.1fx) %6.1f MiB | %10.1f ms %16.1f MiB | %-7s %8.1f ms "
                "%6.1f MiB\n",
                rows, f.engine, f.first, f.own.ms, f.fetched.ms, f.fetched.ms / f.own.ms, f.fetched.peakMiB, f.scrolled.ms,
                f.scrolled.peakMiB, f.client, f.own.ms, f.own.peakMiB);
}

// The targets, against the engine's own program and, when given, against sqlite3 too.
void printVerdicts(int rows, const Figures &f, const Run *sqlite = nullptr)
{
    std::printf("          %s: resident before fetching: %.1f MiB; targets: first rows < 60 ms %s", f.engine, f.before,
                verdict(f.first < 60));
    if (rows == 100000) {
        std::printf("; every row within 3x %s %s", f.client, verdict(f.fetched.ms <= 3 * f.own.ms));
        if (sqlite)
            std::printf(", within 3x sqlite3 (%.1fx) %s", f.fetched.ms / sqlite->ms, verdict(f.fetched.ms <= 3 * sqlite->ms));
    }
    if (rows >= 1000000)
        std::printf("; peak memory < 100 MB %s", verdict(qMax(f.fetched.peakMiB, f.scrolled.peakMiB) * 1.048576 < 100));
    std::printf("\n");
    if (f.filledMs >= 0)
        std::printf("          %s: the same %d rows copied into it in %.2f s\n", f.engine, rows, f.filledMs / 1000);
}

struct Size
{
    int rows = 0;
    std::unique_ptr<QTemporaryDir> dir; // holds the file while the server is measured
    Figures onFile;
    std::optional<Figures> onServer;

    QString file() const { return dir->filePath(QStringLiteral("信息.db")); }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    QStringList arguments = application.arguments();
    const std::optional<server::Address> server = serverOption(arguments);
    std::vector<Size> sizes;
    for (int i = 1; i < arguments.size(); ++i)
        sizes.push_back({arguments.at(i).toInt()});
    if (sizes.empty()) {
        for (const int rows : {1000, 100000, 1000000})
            sizes.push_back({rows});
    }
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        std::printf("sqlite3 not found: its columns stay empty\n");
    if (server && QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty())
        std::printf("psql not found: its columns stay empty\n");
    std::printf("engines: SQLite%s\n", server ? qPrintable(QStringLiteral(", PostgreSQL: ") + server::describe(*server)) : "");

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

    // Every file first, then the server: what the server's whole results leave in the heap
    // would otherwise be counted in the files' memory.
    for (Size &size : sizes) {
        std::fprintf(stderr, "SQLite, %d rows\n", size.rows);
        size.dir = std::make_unique<QTemporaryDir>();
        db::open(size.file());
        fillClasses(size.rows);
        const Run sqlite = sqlite3Select(size.file(), ListSql);
        size.onFile = measureScreen();
        size.onFile.client = "sqlite3";
        size.onFile.own = sqlite;
        db::close();
    }
    if (server) {
        for (Size &size : sizes) {
            std::fprintf(stderr, "PostgreSQL, %d rows\n", size.rows);
            ServerDatabase database(*server);
            const double filled = database.fillFrom(size.file());
            const Run psql = psqlSelect(database.address(), dialect::ordered(Statement(ListSql)).sql);
            size.onServer = measureScreen();
            size.onServer->client = "psql";
            size.onServer->own = psql;
            size.onServer->filledMs = filled;
            db::close();
        }
    }

    std::printf("%-9s | %-10s | %-24s | %-34s | %-34s | %s\n", "rows", "engine", "first rows (client all)",
                "fetch every row: ms, peak MiB", "scroll to the end: ms, peak MiB", "client, same SELECT: ms, peak MiB");
    for (const Size &size : sizes) {
        printFigures(size.rows, size.onFile);
        printVerdicts(size.rows, size.onFile);
        if (size.onServer) {
            printFigures(size.rows, *size.onServer);
            printVerdicts(size.rows, *size.onServer, &size.onFile.own);
        }
    }
    return 0;
}
