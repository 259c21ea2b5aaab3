// Backup benchmark: a copy of a database with 100,000 archive rows and 100,000 grades taken
// while the program has it open, and that copy restored in its place (checked, the open file
// copied to the backup folder first, replaced and opened again); beside them, the sqlite3
// command-line program's ".backup" of the same file.
//
//   bench_backup [rows ...]        default: 100000

#include "benchsupport.h"
#include "records/accounts.h"
#include "records/backup.h"
#include "engine/database.h"
#include "engine/sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace bench;

namespace {

void fill(int rows)
{
    db::Transaction transaction;
    db::execute(Statement(QStringLiteral(
        "INSERT INTO 学生档案 (学号, 姓名, 年级, 专业, 性别, 出生年月, 民族, 籍贯, 政治面貌, 家庭地址, "
        "邮政编码, 联系电话, 入学时间, 备注) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "SELECT printf('%08d', i), '学生' || i, CAST(2000 + i % 10 AS TEXT), '专业' || (i % 37), "
        "CASE i % 2 WHEN 0 THEN '男' ELSE '女' END, date('1980-01-01', '+' || (i % 5844) || ' days'), '汉', "
        "'浙江', '团员', '杭州市某路' || i || '号', '310000', '0571-' || (80000000 + i), '2004-09-01', ' ' FROM n"),
                          {rows}));
    db::execute(Statement(QStringLiteral(
        "INSERT INTO 成绩表 (学号, 姓名, 年级, 专业, 学期, 考试时间, 考试科目, 考试地点, 课程性质, 科目分数, 备注) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "SELECT printf('%08d', i), '学生' || i, '2004', '专业' || (i % 37), '2005-02-01', '2005-06-20', "
        "'科目' || (i % 12), '教学楼' || (i % 9), '必修', CAST(40 + i % 61 AS TEXT), ' ' FROM n"),
                          {rows}));
    transaction.commit();
    accounts::add(QStringLiteral("admin"), QStringLiteral("secret"), accounts::AdminRole);
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {100000};

    std::printf("| rows per table | file | backup | restore | sqlite3 .backup |\n|---|---|---|---|---|\n");
    for (const int rows : sizes) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("信息.db"));
        db::open(path);
        fill(rows);
        db::close(); // the file as it is between two runs of the program
        db::open(path);
        const double mib = double(QFileInfo(path).size()) / (1024.0 * 1024.0);

        const QString copy = dir.filePath(QStringLiteral("备份.db"));
        QElapsedTimer timer;
        timer.start();
        backup::writeCopy(copy);
        const double backupMs = msSince(timer);

        timer.restart();
        backup::restore(copy);
        const double restoreMs = msSince(timer);
        db::close();

        const Run yardstick = runMeasured({QStringLiteral("sqlite3"), path,
                                           QStringLiteral(".backup '%1'").arg(dir.filePath(QStringLiteral("cli.db")))});
        std::printf("| %d | %.1f MiB | %.0f ms | %.0f ms | %.0f ms |\n", rows, mib, backupMs, restoreMs, yardstick.ms);
    }
    return 0;
}
