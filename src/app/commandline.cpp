/*
 * Turns the program's argument list into a CommandLine, and builds the texts printed for --help,
 * --version and a wrong command line. The one options() table feeds the parser, the help listing
 * and the wording of refusals, so an option added there is accepted, listed and named in messages
 * alike. parseCommandLine registers every option, lets QCommandLineParser parse, then answers help
 * and version before it checks any value, so those two outrank every conflict between the other
 * options.
 */
#include "app/commandline.h"

#include "buildinfo.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>

namespace app {

namespace {

// The name shown in the usage line, in the version line and at the start of every wrong-usage
// message.
const QString Program = QStringLiteral("morvane");

// The options in the order --help lists them; the manual page describes the same.
struct Option
{
    // Every name the option answers to, without dashes; messages name the option by the last one,
    // its long form.
    QStringList names;
    QString valueName; // empty: a switch
    QString description;
};

// Built once on first use and returned by reference, so optionNamed can hand out pointers into it
// that stay valid.
const QList<Option> &options()
{
    static const QList<Option> list = {
        {{QStringLiteral("database")}, QStringLiteral("PATH"), QStringLiteral("数据库文件的路径")},
        {{QStringLiteral("server")},
         QStringLiteral("CONNINFO"),
         QStringLiteral("数据库服务器上的数据库，例如 \"host=… port=5432 dbname=… user=…\"")},
        {{QStringLiteral("copy-to-server")},
         QStringLiteral("CONNINFO"),
         QStringLiteral("把数据库文件（--database，或本机设置的文件）复制到服务器上的空数据库")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QString(), QStringLiteral("显示本帮助并退出")},
        {{QStringLiteral("v"), QStringLiteral("version")}, QString(), QStringLiteral("显示版本号并退出")},
    };
    return list;
}

QString dashed(const QString &name)
{
    // A one-letter name takes one dash and a longer name takes two: "h" gives "-h", "database"
    // gives "--database".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

const Option *optionNamed(const QString &name)
{
    // Any of an option's names finds it, so "h" and "help" both find the help entry; a name
    // missing from the table gives nullptr.
    const auto found = std::find_if(options().begin(), options().end(),
                                    [&](const Option &option) { return option.names.contains(name); });
    return found == options().end() ? nullptr : &*found;
}

// "-h, --help" or "--database PATH", as --help and the manual page show it.
QString synopsisOf(const Option &option)
{
    QStringList names;
    for (const QString &name : option.names)
        names << dashed(name);
    QString text = names.join(QStringLiteral(", "));
    // Only options that take a value show a value name after their names; switches show the names
    // alone.
    if (!option.valueName.isEmpty())
        text += QLatin1Char(' ') + option.valueName;
    return text;
}

// Why the parser refused the arguments, in the user's language. The parser names the
// argument it stopped at between quotes in its own message.
QString refusal(const QCommandLineParser &parser)
{
    QStringList unknown;
    // Unknown options come first, and all of them are named in one message, joined with the
    // enumeration comma.
    for (const QString &name : parser.unknownOptionNames())
        unknown << dashed(name);
    if (!unknown.isEmpty())
        return QStringLiteral("未知的选项 %1").arg(unknown.join(QStringLiteral("、")));
    // Otherwise the argument named between quotes in the parser's message is taken out, and its
    // leading dashes are stripped to give a bare option name: "'--server'" gives "server".
    const QString argument = QRegularExpression(QStringLiteral("'(.*)'")).match(parser.errorText()).captured(1);
    const Option *option = optionNamed(QString(argument).remove(QRegularExpression(QStringLiteral("^-+"))));
    // An argument that matches no option falls back to the parser's own text.
    if (!option)
        return QStringLiteral("无法识别的参数（%1）").arg(parser.errorText());
    // A known option was refused either because it takes a value and none followed, or because it
    // is a switch and was given one.
    if (!option->valueName.isEmpty())
        return QStringLiteral("选项 %1 后面缺少 %2").arg(dashed(option->names.last()), option->valueName);
    return QStringLiteral("选项 %1 不带值").arg(dashed(option->names.last()));
}

// A result that carries only the action; every other field keeps its default.
CommandLine only(CommandLine::Action action)
{
    CommandLine result;
    result.action = action;
    return result;
}

// A Wrong result carrying the reason that wrongUsageText prints.
CommandLine wrong(const QString &error)
{
    CommandLine result = only(CommandLine::Action::Wrong);
    result.error = error;
    return result;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // "-database PATH" reads as "--database PATH", as Qt programs accept their own options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Option &option : options())
        parser.addOption(QCommandLineOption(option.names, option.description, option.valueName));
    // A failed parse returns before help is looked at, so "--help --bogus" counts as a wrong
    // command line, not a request for help.
    if (!parser.parse(arguments))
        return wrong(refusal(parser));
    // Help wins over version, and both win over the checks below: "--help --database a --server b"
    // prints the help.
    if (parser.isSet(QStringLiteral("help")))
        return only(CommandLine::Action::Help);
    if (parser.isSet(QStringLiteral("version")))
        return only(CommandLine::Action::Version);
    // The program takes no positional arguments, so any one makes the command line wrong.
    if (!parser.positionalArguments().isEmpty())
        return wrong(QStringLiteral("多余的参数 %1").arg(parser.positionalArguments().join(QLatin1Char(' '))));

    CommandLine result;
    for (const QString &name : {QStringLiteral("database"), QStringLiteral("server"), QStringLiteral("copy-to-server")}) {
        // A value of blanks counts as missing: "--database ' '" is refused the same way as a
        // --database with nothing after it.
        if (parser.isSet(name) && parser.value(name).trimmed().isEmpty())
            return wrong(QStringLiteral("选项 --%1 后面缺少 %2").arg(name, optionNamed(name)->valueName));
    }
    if (parser.isSet(QStringLiteral("database")))
        result.database = parser.value(QStringLiteral("database"));
    if (parser.isSet(QStringLiteral("server")))
        result.server = parser.value(QStringLiteral("server"));
    // A file and a server cannot both be named; --copy-to-server may go with --database, which
    // names the file to copy, but not with --server.
    if (result.database && result.server)
        return wrong(QStringLiteral("--database 和 --server 不能同时使用"));
    if (parser.isSet(QStringLiteral("copy-to-server"))) {
        if (result.server)
            return wrong(QStringLiteral("--copy-to-server 和 --server 不能同时使用"));
        // The database field stays empty when only --copy-to-server is given; the caller then uses
        // the file from this PC's settings.
        result.action = CommandLine::Action::CopyToServer;
        result.copyTarget = parser.value(QStringLiteral("copy-to-server"));
    }
    return result;
}

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    // Each entry, argv[0] included, is decoded in the locale's 8-bit encoding, so the program name
    // comes first, as parseCommandLine expects.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QString helpText()
{
    qsizetype width = 0;
    // The widest synopsis sets the column width, so every description starts at the same place.
    for (const Option &option : options())
        width = std::max(width, synopsisOf(option).size());
    QString text = QStringLiteral("用法：%1 [选项]\nMorvane 学籍管理\n\n选项：\n").arg(Program);
    for (const Option &option : options())
        text += QStringLiteral("  %1  %2\n").arg(synopsisOf(option), -int(width)).arg(option.description);
    text += QStringLiteral("\n不带选项时使用本机设置的数据库（“系统设置”→“数据库设置”），默认是\n"
                           "~/.local/share/Morvane/信息.db。详见 man morvane。\n");
    return text;
}

QString versionText()
{
    // The version string from the build info, read as Latin-1.
    return QStringLiteral("%1 %2\n").arg(Program, QString::fromLatin1(buildinfo::Version));
}

QString wrongUsageText(const CommandLine &commandLine)
{
    // The program name fills both places of %1: the start of the message and the --help hint.
    return QStringLiteral("%1：%2。\n请用 %1 --help 查看可用的选项。\n").arg(Program, commandLine.error);
}

} // namespace app
