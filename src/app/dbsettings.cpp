/*
 * Reads and writes which database this PC opens, in the user's QSettings under the "database"
 * group; the organization and application names fix the settings file. savedChoice fills every
 * missing value with a default: the file engine, db::defaultPath() and port 5432. saveChoice
 * writes every field, the server address included, whichever engine is chosen.
 */
#include "app/dbsettings.h"
#include "engine/database.h"

#include <QSettings>

namespace app {

namespace {

const QString Group = QStringLiteral("database");
const QString ServerEngine = QStringLiteral("server");
const QString FileEngine = QStringLiteral("file");
// ~/.config/Morvane/Morvane.conf
const QString Organization = QStringLiteral("Morvane");
const QString Application = QStringLiteral("Morvane");

} // namespace

DbChoice savedChoice()
{
    QSettings stored(Organization, Application);
    stored.beginGroup(Group);
    DbChoice choice;
    // Only the stored word "server" selects the server engine; any other value, or none, means the
    // file engine.
    choice.engine = stored.value(QStringLiteral("engine")).toString() == ServerEngine ? db::Engine::Server
                                                                                       : db::Engine::File;
    choice.file = stored.value(QStringLiteral("file")).toString();
    // An empty or missing file setting falls back to the default path.
    if (choice.file.isEmpty())
        choice.file = db::defaultPath();
    choice.address.host = stored.value(QStringLiteral("host")).toString();
    choice.address.port = stored.value(QStringLiteral("port"), QStringLiteral("5432")).toString();
    choice.address.name = stored.value(QStringLiteral("name")).toString();
    choice.address.user = stored.value(QStringLiteral("user")).toString();
    return choice;
}

bool saveChoice(const DbChoice &choice)
{
    QSettings stored(Organization, Application);
    stored.beginGroup(Group);
    stored.setValue(QStringLiteral("engine"), choice.engine == db::Engine::Server ? ServerEngine : FileEngine);
    stored.setValue(QStringLiteral("file"), choice.file);
    stored.setValue(QStringLiteral("host"), choice.address.host);
    stored.setValue(QStringLiteral("port"), choice.address.port);
    stored.setValue(QStringLiteral("name"), choice.address.name);
    stored.setValue(QStringLiteral("user"), choice.address.user);
    stored.endGroup();
    // The write is forced now, so status() reports a failure to write the file and not only a
    // failure to read it.
    stored.sync();
    return stored.status() == QSettings::NoError;
}

} // namespace app
