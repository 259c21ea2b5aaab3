#pragma once

#include "legacy/oldsource.h"

#include <QDateTime>

#include <chrono>
#include <memory>

// A Jet 3 or Jet 4 database file (.mdb), read with libmdb: no ODBC, no mdbtools command.
namespace legacy {

// Reads the tables of `path` named in `wanted` (the others are only listed). libmdb trusts
// the file's page structure, and a damaged file can crash it or loop for ever, so it reads
// in a helper program of the program's own (morvane-jetreader, jetreader.cpp): a file that
// fails costs a message, never the program, which never maps libmdb itself. The reading is
// given up when the reader sends nothing for `patience`.
// nullptr with `error` set when the file cannot be read or the reader is missing.
std::unique_ptr<OldSource> readJetFile(const QString &path, const QStringList &wanted, QString *error,
                                       std::chrono::milliseconds patience = std::chrono::seconds(30));

// A Jet date (days since 30 December 1899, the fraction being the time of day, also for
// days before that) as a date and time. Invalid for values no calendar holds.
QDateTime jetDateTime(double value);

} // namespace legacy
