// Audit trail benchmark: what recording each write in the trail (操作记录) costs, and how soon
// the 操作记录 window shows its first rows over a long trail.
//
//   bench_audit [--server CONNINFO] [writes] [entries]     default 1000 1000000
//
// Writes: `writes` grades added as the add screen adds them (the duplicate test and the append
// in one transaction) with the trail recording and `writes` with recording skipped, taking turns
// in short blocks, then each of them modified as the modification screen does; of eleven
// rounds, the one whose ratio is the median is shown.
// Entries: the trail filled with `entries` entries, then the window opened and painted.
// Run it under QT_QPA_PLATFORM=offscreen on a machine without a display.

#include "app/frm_auditlog.h"
#include "auditswitch.h"
#include "benchsupport.h"
#include "records/audit.h"
#include "engine/database.h"
#include "records/entry.h"
#include "records/login.h"
#include "engine/schema.h"
#include "engine/sql.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace bench;

namespace {

constexpr int Rounds = 11;
// Writes with the trail and without it take turns in blocks this long, so that both meet the
// machine as it is at that moment: a file's sync time drifts by tens of percent within seconds.
constexpr int Block = 20;

// The time a round's writes took, with the trail recording and without.
struct Round
{
    double appendsOn = 0;
    double appendsOff = 0;
    double modificationsOn = 0;
    double modificationsOff = 0;
};

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs `write(i)` for each i below `count` in blocks that take turns recording and not (each
// pair in the other order than the pair before), adding each block's time to `on` or `off`.
template <typename Write>
void inTurns(int count, double &on, double &off, const Write &write)
{
    QElapsedTimer timer;
    for (int start = 0; start < count; start += Block) {
        const int block = start / Block;
        const bool recording = (block % 2 == 0) == (block / 2 % 2 == 0);
        audit::setRecording(recording);
        timer.start();
        for (int i = start; i < qMin(start + Block, count); ++i)
            write(i);
        (recording ? on : off) += elapsedMs(timer);
    }
    audit::setRecording(true);
}

// One round: `writes` new grades with the trail and `writes` without (student numbers of this
// round's own), then each of them modified, recording as when it was added.
Round round(int writes, int number)
{
    const QString grades = schema::Grades;
    std::vector<qint64> ids;
    ids.reserve(size_t(2 * writes));
    Round times;
    inTurns(2 * writes, times.appendsOn, times.appendsOff, [&](int i) {
        const QString student = QStringLiteral("%1%2").arg(number, 2, 10, QLatin1Char('0')).arg(i, 6, 10, QLatin1Char('0'));
        const db::FieldValues keys = {{"学号", student}, {"学期", "第一学期"}, {"考试科目", "数学"}};
        db::FieldValues values = keys;
        values += {{"姓名", QStringLiteral("学生%1").arg(i)}, {"年级", "2026"}, {"专业", "计算机"},
                   {"课程性质", "必修"}, {"科目分数", "80"}, {"备注", " "}};
        ids.push_back(entry::appendNew(grades, keys, values).value_or(0));
    });
    inTurns(int(ids.size()), times.modificationsOn, times.modificationsOff, [&](int i) {
        entry::updateUnlessDuplicate(grades, ids[size_t(i)], {"学号", "学期", "考试科目"}, {{"科目分数", "91"}, {"备注", "补考"}});
    });
    return times;
}

void measureWrites(int writes)
{
    std::vector<Round> rounds;
    for (int r = 0; r < Rounds; ++r)
        rounds.push_back(round(writes, r));
    // The round of the median ratio: each round compares writes made side by side.
    const auto line = [&rounds, writes](const char *what, double Round::*with, double Round::*without) {
        const auto cost = [&](const Round &r) { return 100.0 * (r.*with - r.*without) / r.*without; };
        std::vector<Round> sorted = rounds;
        std::sort(sorted.begin(), sorted.end(), [&](const Round &a, const Round &b) { return cost(a) < cost(b); });
        const Round &median = sorted.at(sorted.size() / 2);
        std::printf("%-10s | %-14s %5d | %9.1f ms | %9.1f ms | %+6.1f%% | at most +15%% %s\n", engineName(), what, writes,
                    median.*with, median.*without, cost(median), verdict(cost(median) <= 15));
    };
    line("appends", &Round::appendsOn, &Round::appendsOff);
    line("modifies", &Round::modificationsOn, &Round::modificationsOff);
    std::fflush(stdout);
}

// `entries` entries of plausible sizes (their hashes are not a chain: the window does not
// check them), made by the engine itself.
void fillTrail(int entries)
{
    const bool file = db::engine() == db::Engine::File;
    const QString numbers = file ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ")
                                 : QString();
    const QString source = file ? QStringLiteral("n") : QStringLiteral("generate_series(1, ?::bigint) AS n(i)");
    const QString time = file ? QStringLiteral("datetime('2020-01-01', '+' || (i * 60) || ' seconds')")
                              : QStringLiteral("to_char(timestamp '2020-01-01' + i * interval '1 minute', 'YYYY-MM-DD HH24:MI:SS')");
    const QString text = file ? QStringLiteral("CAST(i AS TEXT)") : QStringLiteral("i::text");
    const QString hash = file ? QStringLiteral("lower(hex(randomblob(32)))") : QStringLiteral("md5(i::text) || md5(i::text)");
    db::Transaction transaction;
    db::execute(Statement(QStringLiteral("INSERT INTO 操作记录 (序号, 时间, 用户名, 身份, 电脑, 操作, 表名, 关键字, 修改前, "
                                         "修改后, 校验值) %1SELECT i, %2, '教务员' || (i %% 7), '教师', 'PC-' || (i %% 5), "
                                         "'修改', '学生成绩', '学号：2026' || %3 || '；学期：第一学期', '科目分数：80', "
                                         "'科目分数：91', %4 FROM %5")
                              .arg(numbers, time, text, hash, source)
                              .replace(QStringLiteral("%%"), QStringLiteral("%")),
                          {entries}));
    transaction.commit();
}

double openWindowMs()
{
    QElapsedTimer timer;
    timer.start();
    Frm_AuditLog window;
    window.show();
    window.grab();
    return elapsedMs(timer);
}

// Opened twice: on a server the first grid of a connection opens the grids' own connection,
// which the program has opened at start-up long before.
void measureWindow(int entries)
{
    openWindowMs();
    releaseFreedMemory();
    const double before = statusMiB("VmRSS:");
    resetPeak();
    const double first = openWindowMs();
    std::printf("%-10s | 操作记录 window | %9d entries | first rows %7.1f ms (within 60 ms %s) | peak +%.1f MiB\n",
                engineName(), entries, first, verdict(first <= 60), peakMiB() - before);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    QStringList arguments = application.arguments();
    const std::optional<server::Address> server = serverOption(arguments);
    const int writes = arguments.size() > 1 ? arguments.at(1).toInt() : 1000;
    const int entries = arguments.size() > 2 ? arguments.at(2).toInt() : 1000000;
    const Login clerk{QStringLiteral("教务员"), QStringLiteral("管理员")};
    login::setCurrent(&clerk);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("信息.db"));
    // A server database is filled from an empty file: the program's tables, no rows.
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    db::open(empty);
    db::close();
    std::printf("%-10s | %-20s | %-12s | %-12s | %-7s |\n", "engine", "writes", "trail on", "trail off", "cost");
    db::open(file);
    measureWrites(writes);
    db::close();
    if (server) {
        ServerDatabase database(*server);
        database.fillFrom(empty);
        measureWrites(writes);
        db::close();
    }

    {
        // The first window of a process loads fonts and styles, long done at the login window.
        db::open(dir.filePath(QStringLiteral("warm-up.db")));
        Frm_AuditLog warmUp;
        warmUp.show();
        warmUp.grab();
        db::close();
    }
    const QString trail = dir.filePath(QStringLiteral("trail.db"));
    db::open(trail);
    fillTrail(entries);
    measureWindow(entries);
    db::close();
    if (server) {
        ServerDatabase database(*server);
        database.fillFrom(empty);
        fillTrail(entries);
        db::execute(Statement(QStringLiteral("ANALYZE 操作记录")));
        measureWindow(entries);
        db::close();
    }
    return 0;
}
