// Archive benchmark: how soon the archive entry screen shows its first rows, and how soon the
// modification screen does after a date-range query over 出生年月; and what it costs to bring
// every row of each into its grid, beside the sqlite3 command-line program running the same
// SELECT to /dev/null.
//
//   bench_archive [rows ...]        default: 1000 100000
//
// Run it under QT_QPA_PLATFORM=offscreen on a machine without a display.

#include "archive/frm_adddanga.h"
#include "archive/frm_finddanga.h"
#include "archive/frm_updatedanga.h"
#include "benchsupport.h"
#include "engine/database.h"
#include "engine/sql.h"
#include "ui/recordgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace bench;

namespace {

const QString ListSql = QStringLiteral("select * from 学生档案 order by 学号");
// The range the benchmark queries, as sqlite3 runs it with the values written in.
const QString RangeSql =
    QStringLiteral("select * from 学生档案 where 出生年月>='1985-09-01' and 出生年月<= '1987-08-31'");

// Students in random number order, born 1980 to 1995, so that the range holds about 1 in 8.
void fillArchive(int rows)
{
    db::Transaction transaction;
    db::execute(Statement(QStringLiteral(
        "INSERT INTO 学生档案 (学号, 姓名, 年级, 专业, 性别, 出生年月, 民族, 籍贯, 政治面貌, 家庭地址, "
        "邮政编码, 联系电话, 入学时间, 备注) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "SELECT printf('%08d', abs(random()) % 100000000), '学生' || i, CAST(2000 + i % 10 AS TEXT), "
        "'专业' || (i % 37), CASE i % 2 WHEN 0 THEN '男' ELSE '女' END, "
        "date('1980-01-01', '+' || (abs(random()) % 5844) || ' days'), '汉', '浙江', '团员', "
        "'杭州市某路' || i || '号', '310000', '0571-' || (80000000 + i), '2004-09-01', ' ' FROM n"),
                          {rows}));
    transaction.commit();
}

// Shows a screen and paints it: the time until its grid shows the first rows.
double showAndPaint(QDialog *screen)
{
    QElapsedTimer timer;
    timer.start();
    screen->show();
    screen->grab();
    return double(timer.nsecsElapsed()) / 1e6;
}

// From "查询" on a filled-in query screen to the modification screen painted with its rows.
double rangeQueryMs(std::unique_ptr<QDialog> &modification)
{
    Frm_FindDangA query(1);
    query.findChild<QRadioButton *>(QStringLiteral("Option4"))->setChecked(true);
    const QStringList range{"出生年月", "1985", "9", "1", "1987", "8", "31"};
    for (int i = 0; i < range.size(); ++i)
        query.findChild<QComboBox *>(QStringLiteral("Combo%1").arg(5 + i))->setEditText(range.at(i));
    QElapsedTimer timer;
    timer.start();
    query.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    const ui::Screen::Factory next = query.takeNext();
    if (!next)
        return -1;
    modification.reset(next());
    return double(timer.nsecsElapsed()) / 1e6 + showAndPaint(modification.get());
}

void report(const char *what, int rows, double first, const Run &fetched, const Run &sqlite)
{
    std::printf("%-9d %-14s | %8.1f ms | %9.1f ms (%4.1fx) %6.1f MiB | %8.1f ms %6.1f MiB | first rows < 60 ms %s, "
                "every row within 3x sqlite3 %s\n",
                rows, what, first, fetched.ms, fetched.ms / sqlite.ms, fetched.peakMiB, sqlite.ms, sqlite.peakMiB,
                verdict(first < 60), verdict(fetched.ms <= 3 * sqlite.ms));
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
        sizes = {1000, 100000};
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        std::printf("sqlite3 not found: its columns stay empty\n");
    {
        // The first window of a process loads fonts and styles, long done at the login window.
        QTemporaryDir dir;
        db::open(dir.filePath(QStringLiteral("warm-up.db")));
        Frm_AddDangA warmUp;
        std::printf("first window of the process (fonts, styles), empty table: %.1f ms\n", showAndPaint(&warmUp));
        db::close();
    }

    std::printf("%-9s %-14s | %-11s | %-32s | %s\n", "rows", "screen", "first rows", "fetch every row: ms, peak MiB",
                "sqlite3 same SELECT");
    for (const int rows : sizes) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("信息.db"));
        db::open(file);
        fillArchive(rows);
        {
            Frm_AddDangA entry;
            const double first = showAndPaint(&entry);
            const Run fetched = fetchEveryRow(entry.findChild<RecordGrid *>(QStringLiteral("DataGrid1")));
            report("entry", rows, first, fetched, sqlite3Select(file, ListSql));
        }
        {
            std::unique_ptr<QDialog> modification;
            const double first = rangeQueryMs(modification);
            const Run fetched = fetchEveryRow(modification->findChild<RecordGrid *>(QStringLiteral("DataGrid1")));
            report("date range", rows, first, fetched, sqlite3Select(file, RangeSql));
        }
        db::close();
        std::fflush(stdout);
    }
    return 0;
}
