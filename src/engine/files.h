#pragma once

#include <QString>

class QByteArray;
class QFileDevice;

// The database holds pupils' addresses and telephone numbers: the files and folders the
// program makes for it are its owner's alone, whatever the umask says.
namespace files {

// Mode 0600 for the file `path`. False when it cannot be set.
bool makePrivate(const QString &path);
// Creates the folder `path` (and its parents) when missing and gives it mode 0700.
// False when it cannot be created or its mode set.
bool makePrivateFolder(const QString &path);
// Creates `path` as an empty file of mode 0600 unless it exists. False when it cannot.
bool createPrivateFile(const QString &path);

// Why the last operation on `file` failed, as the user reads it: a full disk named as such,
// otherwise the system's own words; never empty.
QString failureOf(const QFileDevice &file);
// Writes all of `bytes` to `file` (best opened Unbuffered, so that a short write is seen
// where it happens); false with `reason` (failureOf) when the disk took less.
bool writeAll(QFileDevice &file, const QByteArray &bytes, QString *reason);

} // namespace files
