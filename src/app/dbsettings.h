#pragma once

#include "engine/database.h"
#include "engine/server.h"

#include <QString>

// Which database this PC's program opens when the command line names none, kept in the
// user's settings (never a password: that lives in ~/.pgpass or is asked for at start).
namespace app {

struct DbChoice
{
    db::Engine engine = db::Engine::File;
    QString file; // the database file; db::defaultPath() unless another was chosen
    server::Address address; // the server's database, when engine is Server

    bool operator==(const DbChoice &) const = default;
};

// The saved choice; the default file when nothing was saved.
DbChoice savedChoice();
// Saves `choice` for the next start. False when the settings could not be written.
bool saveChoice(const DbChoice &choice);

} // namespace app
