#pragma once

#include <QString>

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
// Every row of the grid's statement through its model, each cell read as the grid paints it.
Run fetchEveryRow(RecordGrid *grid);

const char *verdict(bool met);

} // namespace bench
