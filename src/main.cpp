#include "app/appflow.h"
#include "app/artwork.h"
#include "app/commandline.h"
#include "app/copytoserver.h"
#include "app/dbsettings.h"
#include "app/startup.h"
#include "buildinfo.h"
#include "records/upgrades.h"
#include "engine/database.h"
#include "records/witness.h"
#include "exchange/tableexport.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    const app::CommandLine commandLine = app::parseCommandLine(app::argumentsOf(argc, argv));
    switch (commandLine.action) {
    case app::CommandLine::Action::Help:
        std::fputs(app::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case app::CommandLine::Action::Version:
        std::fputs(app::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case app::CommandLine::Action::Wrong:
        std::fputs(app::wrongUsageText(commandLine).toLocal8Bit().constData(), stderr);
        return app::CommandLine::WrongUsage;
    case app::CommandLine::Action::CopyToServer:
    case app::CommandLine::Action::Start:
        break;
    }

    // The first window's fonts want fontconfig's configuration read: a few milliseconds it takes
    // meanwhile on another core.
    std::jthread fonts;
    if (commandLine.action == app::CommandLine::Action::Start)
        fonts = app::readFontConfiguration();
    // Copying to a server is for a terminal: it must run without a display.
    const std::unique_ptr<QCoreApplication> application = commandLine.action == app::CommandLine::Action::CopyToServer
                                                              ? std::make_unique<QCoreApplication>(argc, argv)
                                                              : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(buildinfo::Version));
    upgrades::install();

    if (commandLine.action == app::CommandLine::Action::CopyToServer) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        const QString file = commandLine.database ? *commandLine.database : app::savedChoice().file;
        return app::copyToServer(commandLine.copyTarget, file, out, err, &app::readTerminalPassword);
    }

    auto &gui = static_cast<QApplication &>(*application);
    if (fonts.joinable())
        fonts.join();
    // The desktop matches the windows to the menu entry, and its icon, by this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(buildinfo::AppId));
    QApplication::setWindowIcon(artwork::icon());
    app::installLanguage(gui);
    // Every grid's context menu exports its rows to .xlsx and .csv.
    exchange::installGridCommands();

    AppFlow flow;
    flow.showLogin();
    // The database is opened once the login window is on the screen, so that the program is
    // seen to start at once; its messages and the first administrator's dialog come over the
    // window. The window does not touch the database before "登录" is pressed.
    app::afterFirstPaint(flow.loginWindow(), [&commandLine] {
        if (const std::optional<int> status = app::prepareStartDatabase(commandLine.database, commandLine.server))
            QCoreApplication::exit(*status);
    });
    const int result = gui.exec();
    // The witness of the trail is kept up to date when the program closes, not at every write.
    if (db::isOpen())
        witness::update();
    db::close();
    return result;
}
