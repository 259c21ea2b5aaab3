#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The program's command line. It is read before any window system is touched, so that
// --help, --version and a wrong option work in a terminal without a display.
namespace app {

struct CommandLine
{
    enum class Action {
        Start, // open the database and show the login window
        CopyToServer, // copy a database file to a server, in the terminal
        Help, // print helpText() and end
        Version, // print versionText() and end
        Wrong, // print `error` and a pointer to --help on stderr, end with WrongUsage
    };

    Action action = Action::Start;
    std::optional<QString> database; // --database PATH
    std::optional<QString> server; // --server CONNINFO
    QString copyTarget; // --copy-to-server CONNINFO
    QString error; // why the command line is wrong

    // Exit status of a wrong command line, as the shells' own tools use it.
    static constexpr int WrongUsage = 2;
};

// `arguments` as QCoreApplication::arguments() gives them: the program first.
CommandLine parseCommandLine(const QStringList &arguments);
// The arguments of main() as text, without an application object.
QStringList argumentsOf(int argc, char *argv[]);

// What --help prints: usage, the options with their descriptions, and where to read more.
QString helpText();
// What --version prints: "morvane 1.0.0".
QString versionText();
// What a wrong command line prints on stderr.
QString wrongUsageText(const CommandLine &commandLine);

} // namespace app
