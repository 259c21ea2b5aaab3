#include "benchsupport.h"

#include "ui/pagedquerymodel.h"
#include "ui/recordgrid.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {

double statusMiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name(key);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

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

Run sqlite3Select(const QString &file, const QString &sql)
{
    return runMeasured({QStringLiteral("sqlite3"), file, sql});
}

Run runMeasured(const QStringList &command)
{
    const bool measureMemory = QFile::exists(QStringLiteral("/usr/bin/time"));
    QTemporaryDir dir;
    const QByteArray report = dir.filePath(QStringLiteral("memory")).toLocal8Bit();
    QList<QByteArray> words;
    if (measureMemory)
        words << "/usr/bin/time" << "-f" << "%M" << "-o" << report;
    for (const QString &word : command)
        words << word.toLocal8Bit();
    QList<const char *> argv;
    for (const QByteArray &word : words)
        argv << word.constData();
    argv << nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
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

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

} // namespace bench
