#pragma once

#include <QString>

#include <functional>
#include <optional>

class QTextStream;

// `morvane --copy-to-server "host=… dbname=… user=…"`: an office moving its database file
// onto a server, from a terminal, without a window.
namespace app {

// The server's password when ~/.pgpass gives none; nullopt when it cannot be asked.
using PasswordReader = std::function<std::optional<QString>()>;

// Copies the database file `file` into the empty server database `conninfo`. Tells the rows
// of each table and where they went on `out`, a failure on `err`. Returns the exit status.
int copyToServer(const QString &conninfo, const QString &file, QTextStream &out, QTextStream &err,
                 const PasswordReader &readPassword);

// A line typed on the terminal without echo, after asking on stderr; nullopt when stdin is
// not a terminal.
std::optional<QString> readTerminalPassword();

} // namespace app
