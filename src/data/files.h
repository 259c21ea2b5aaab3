#pragma once

#include <QString>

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

} // namespace files
