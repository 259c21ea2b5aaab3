#pragma once

#include "app/dbsettings.h"
#include "engine/server.h"

#include <QString>

#include <functional>
#include <optional>
#include <thread>

class QApplication;
class QWidget;

namespace app {

// Has fontconfig read its configuration and font caches on a thread of its own, while the
// program connects to the display; joined before the first window needs a font.
std::jthread readFontConfiguration();
// Chinese texts in Qt's own dialogs, the zh_CN locale, and 宋体 mapped to a Song face.
void installLanguage(QApplication &application);
// Opens the database file; on failure tells the user why and returns false.
bool openDatabase(const QString &path);
// The database to open at start: the command line's --database (a file) or --server (a
// server's database, libpq's "host=… dbname=…" form) when given, else the saved choice.
// Throws DbError when --server cannot be read or both options are given.
DbChoice chosenDatabase(const std::optional<QString> &databaseOption, const std::optional<QString> &serverOption);
// Opens what chosenDatabase() names; on failure tells the user why and returns false.
bool openStartDatabase(const std::optional<QString> &databaseOption, const std::optional<QString> &serverOption);
// Opens the database on a server, asking for the password when the server wants one that
// ~/.pgpass does not give. On failure tells the user why and returns false.
bool openServerDatabase(const server::Address &address);
// While no account exists, asks for the first administrator. False when none was created.
bool ensureAdministrator();
// Opens the start database and makes sure it has an administrator. The status the program
// ends with when it cannot go on (1: no database; 0: the first administrator not created),
// none when it can.
std::optional<int> prepareStartDatabase(const std::optional<QString> &databaseOption,
                                        const std::optional<QString> &serverOption);
// Runs `action` once, from the event loop, after `window` was first painted; should the window
// system not have it painted within a second, then.
void afterFirstPaint(QWidget *window, std::function<void()> action);

} // namespace app
