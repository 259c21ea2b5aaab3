#include "app/appflow.h"
#include "app/startup.h"
#include "data/database.h"
#include "exchange/tableexport.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvane"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    app::installLanguage(application);
    // Every grid's context menu exports its rows to .xlsx and .csv.
    exchange::installGridCommands();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Morvane 学籍管理"));
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("数据库文件的路径"),
                                      QStringLiteral("PATH"));
    parser.addOption(database);
    parser.process(application);

    const QString path = parser.isSet(database) ? parser.value(database) : db::defaultPath();
    if (!app::openDatabase(path))
        return 1;
    // Without an administrator nobody could log in: leaving the dialog ends the program.
    if (!app::ensureAdministrator()) {
        db::close();
        return 0;
    }

    AppFlow flow;
    flow.showLogin();
    const int result = application.exec();
    db::close();
    return result;
}
