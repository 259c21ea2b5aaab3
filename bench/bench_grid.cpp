// Record grid benchmark: how soon the class entry screen shows its first rows, and what it
// costs in time and memory to bring every row of 班级表 into its grid, each beside the
// sqlite3 command-line program running the same SELECT to /dev/null.
//
//   bench_grid [rows ...]        default: 1000 100000 1000000
//
// Run it under QT_QPA_PLATFORM=offscreen on a machine without a display.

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
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const QString ListSql = QStringLiteral("select * from 班级表 order by 年级");

double statusMiB(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Peak resident memory of this process since the last reset, in MiB.
double peakMiB()
{
    return statusMiB("VmHWM:");
}

void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5"); // resets VmHWM to the current resident size
}

struct Run
{
    double ms = -1;
    double peakMiB = -1;
};

// sqlite3 FILE SQL > /dev/null: wall time, and its peak memory as /usr/bin/time reports it
// (the child of a process started from here would count this process's memory as its own).
Run sqlite3Select(const QString &file)
{
    const QString timeTool = QStringLiteral("/usr/bin/time");
    const bool measureMemory = QFile::exists(timeTool);
    QTemporaryDir dir;
    const QByteArray report = dir.filePath(QStringLiteral("memory")).toLocal8Bit();
    const QByteArray path = file.toLocal8Bit();
    const QByteArray sql = ListSql.toUtf8();
    QList<const char *> argv;
    if (measureMemory)
        argv << "/usr/bin/time" << "-f" << "%M" << "-o" << report.constData();
    argv << "sqlite3" << path.constData() << sql.constData() << nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv.first(), &actions, nullptr, const_cast<char **>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    Run run{double(timer.nsecsElapsed()) / 1e6, -1};
    QFile memory(QString::fromLocal8Bit(report));
    if (measureMemory && memory.open(QIODevice::ReadOnly))
        run.peakMiB = memory.readAll().trimmed().split('\n').last().toDouble() / 1024.0;
    return run;
}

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

// Every row through the grid's model, every cell read as the grid reads it to paint.
Run fetchEveryRow(RecordGrid *grid)
{
    auto *model = qobject_cast<PagedQueryModel *>(grid->model());
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    qint64 characters = 0;
    int row = 0;
    for (;;) {
        for (; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column)
                characters += model->index(row, column).data().toString().size();
        }
        if (!model->canFetchMore())
            break;
        model->fetchMore();
    }
    const Run run{double(timer.nsecsElapsed()) / 1e6, peakMiB()};
    if (characters == 0)
        std::printf("(no rows read)\n");
    return run;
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

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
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
        const Run sqlite = sqlite3Select(file);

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
