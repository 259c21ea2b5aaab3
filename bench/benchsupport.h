#pragma once

#include <QString>
#include <QStringList>

class RecordGrid;

// What the benchmark programs share: memory readings, the sqlite3 command-line program as
// the yardstick, and reading every row of a grid as the grid reads it to paint.
namespace bench {

struct Run
{
    double ms = -1;
    double peakMiB = -1;
};

// A line of /proc/self/status ("VmRSS:", "VmHWM:") in MiB.
double statusMiB(const char *key);
// Peak resident memory of this process since the last resetPeak(), in MiB.
double peakMiB();
void resetPeak();

// sqlite3 FILE SQL > /dev/null: wall time, and its peak memory as /usr/bin/time reports it.
Run sqlite3Select(const QString &file, const QString &sql);
// Runs a program with its output to /dev/null: wall time, and the peak memory of it and the
// children it waits for, as /usr/bin/time reports it.
Run runMeasured(const QStringList &command);
// Every row of the grid's statement through its model, each cell read as the grid paints it.
Run fetchEveryRow(RecordGrid *grid);

const char *verdict(bool met);

} // namespace bench
