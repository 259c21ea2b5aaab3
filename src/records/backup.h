#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Copies of the open database: on demand, once a day, and back in place of the open data.
// Every copy is a database file of the program, whole or absent: it is written beside its
// target and renamed over it only once SQLite has checked it, and it is readable by its
// owner only. A server's copy holds its tables as one moment saw them.
namespace backup {

// A consistent copy of the open database at `target`, taken while the program runs.
// Throws DbError with the reason; `target` is then as it was.
void writeCopy(const QString &target);

// The copy of a database of an older version, taken before opening brings it up to date:
// in folder(), named "<baseName()>-更新前-<date>-<time>.db", at its own version. Returns the
// file. Throws DbError with the reason; nothing may then be changed.
QString copyBeforeUpgrade();

// Why `path` cannot be restored ("" when it can): it must be a database of this program,
// no newer than this build, that passes SQLite's integrity check, whose schema is exactly
// the one this program makes at its version (no trigger, view or other object), whose
// every password is a hash as this program keeps them, and that has an administrator.
QString restoreProblem(const QString &path);

// The automatic copies: the folder "备份" beside the database file (on a server, in this
// PC's data folder).
QString folder();
// The name copies are called after: the database file's, or the server database's.
QString baseName();
// How many automatic copies are kept.
constexpr int KeptCopies = 14;
// The copy of the day: written when the folder has none of `now`'s date yet, and the
// oldest beyond KeptCopies removed. Returns the file written, nullopt when none was due.
// Throws DbError.
std::optional<QString> dailyCopy(const QDateTime &now = QDateTime::currentDateTime());

// Puts `source` in place of the open database: checked, the open data copied to the
// backup folder first, then the file replaced in one rename and opened again (on a server,
// its tables' rows replaced in one transaction). Throws DbError when anything fails;
// the open database then holds what it held.
void restore(const QString &source);

} // namespace backup
