#include "app/appflow.h"
#include "app/copytoserver.h"
#include "app/dbsettings.h"
#include "app/startup.h"
#include "data/database.h"
#include "exchange/tableexport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// Copying to a server and the help text are for a terminal: they must run without a display.
bool terminalOnly(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--copy-to-server" || argument.startsWith("--copy-to-server=") || argument == "--help"
            || argument == "-h" || argument == "-?" || argument == "--help-all")
            return true;
    }
    return false;
}

std::optional<QString> valueOf(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> application =
        terminalOnly(argc, argv) ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Morvane 学籍管理"));
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("数据库文件的路径"),
                                      QStringLiteral("PATH"));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("数据库服务器上的数据库，例如 \"host=… port=5432 dbname=… user=…\""),
                                    QStringLiteral("CONNINFO"));
    const QCommandLineOption copyToServer(QStringLiteral("copy-to-server"),
                                          QStringLiteral("把数据库文件（--database，或本机设置的文件）复制到服务器上的空数据库"),
                                          QStringLiteral("CONNINFO"));
    parser.addOptions({database, server, copyToServer});
    parser.process(*application);

    if (parser.isSet(copyToServer)) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        const QString file = parser.isSet(database) ? parser.value(database) : app::savedChoice().file;
        return app::copyToServer(parser.value(copyToServer), file, out, err, &app::readTerminalPassword);
    }

    auto &gui = static_cast<QApplication &>(*application);
    app::installLanguage(gui);
    // Every grid's context menu exports its rows to .xlsx and .csv.
    exchange::installGridCommands();
    if (!app::openStartDatabase(valueOf(parser, database), valueOf(parser, server)))
        return 1;
    // Without an administrator nobody could log in: leaving the dialog ends the program.
    if (!app::ensureAdministrator()) {
        db::close();
        return 0;
    }

    AppFlow flow;
    flow.showLogin();
    const int result = gui.exec();
    db::close();
    return result;
}
