/*
 * Tests command-line handling in two ways. First, parseCommandLine is called directly on a table
 * of argument lists, and the action, paths, server texts and error it yields are checked one field
 * at a time. Second, the built program is run as a child process with no window system reachable,
 * and its exit status and exact standard output and error are compared. The tests also check,
 * through ldd, that the executable does not link the feature libraries yet still reaches the
 * server module when copying. Finally, the option lines of the help text must match the manual
 * page's .TP entries, in order.
 */
#include "app/commandline.h"
#include "buildinfo.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using app::CommandLine;

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void programWithoutDisplay_data();
    void programWithoutDisplay();
    void programLoadsFeatureLibrariesItself();
    void helpMatchesManual();
};

// Each row pairs arguments with the expected action and fields, where "" means absent. The rows
// show that --help wins over every other option. A value may follow after a space or after '='.
// One dash works like two. Several unknown options are reported in one error, joined by "、".
void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("copyTarget");
    QTest::addColumn<QString>("error");

    // The actions are stored as int to fit the int column, and parse casts line.action back the
    // same way before comparing.
    const int start = int(CommandLine::Action::Start);
    const int wrong = int(CommandLine::Action::Wrong);
    QTest::newRow("nothing") << QStringList{} << start << "" << "" << "" << "";
    QTest::newRow("database") << QStringList{"--database", "/tmp/信息.db"} << start << "/tmp/信息.db" << "" << "" << "";
    QTest::newRow("database=") << QStringList{"--database=/tmp/a.db"} << start << "/tmp/a.db" << "" << "" << "";
    QTest::newRow("one dash") << QStringList{"-database", "/tmp/a.db"} << start << "/tmp/a.db" << "" << "" << "";
    QTest::newRow("server") << QStringList{"--server", "host=s dbname=d"} << start << "" << "host=s dbname=d" << "" << "";
    QTest::newRow("copy") << QStringList{"--copy-to-server", "dbname=d", "--database", "a.db"}
                          << int(CommandLine::Action::CopyToServer) << "a.db" << "" << "dbname=d" << "";
    QTest::newRow("-h") << QStringList{"-h"} << int(CommandLine::Action::Help) << "" << "" << "" << "";
    QTest::newRow("--help over the rest") << QStringList{"--database", "a", "--help", "--server", "b"}
                                          << int(CommandLine::Action::Help) << "" << "" << "" << "";
    QTest::newRow("-v") << QStringList{"-v"} << int(CommandLine::Action::Version) << "" << "" << "" << "";
    QTest::newRow("--version") << QStringList{"--version"} << int(CommandLine::Action::Version) << "" << "" << ""
                               << "";

    QTest::newRow("unknown") << QStringList{"--bogus"} << wrong << "" << "" << "" << "未知的选项 --bogus";
    QTest::newRow("two unknown") << QStringList{"--bogus", "-x"} << wrong << "" << "" << "" << "未知的选项 --bogus、-x";
    QTest::newRow("no value") << QStringList{"--database"} << wrong << "" << "" << "" << "选项 --database 后面缺少 PATH";
    QTest::newRow("empty value") << QStringList{"--server="} << wrong << "" << "" << ""
                                 << "选项 --server 后面缺少 CONNINFO";
    QTest::newRow("blank value") << QStringList{"--copy-to-server", " "} << wrong << "" << "" << ""
                                 << "选项 --copy-to-server 后面缺少 CONNINFO";
    QTest::newRow("value on a switch") << QStringList{"--help=yes"} << wrong << "" << "" << "" << "选项 --help 不带值";
    QTest::newRow("stray argument") << QStringList{"信息.db"} << wrong << "" << "" << "" << "多余的参数 信息.db";
    QTest::newRow("file and server") << QStringList{"--database", "a", "--server", "dbname=d"} << wrong << "" << ""
                                     << "" << "--database 和 --server 不能同时使用";
    QTest::newRow("copy from a server") << QStringList{"--copy-to-server", "dbname=d", "--server", "dbname=e"} << wrong
                                        << "" << "" << "" << "--copy-to-server 和 --server 不能同时使用";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, database);
    QFETCH(QString, server);
    QFETCH(QString, copyTarget);
    QFETCH(QString, error);

    // A program name comes first, as in argv. The "nothing" row expects Start with no
    // stray-argument error, so that first item is never parsed as an argument.
    const CommandLine line = app::parseCommandLine(QStringList{"morvane"} + arguments);
    QCOMPARE(int(line.action), action);
    // value_or turns an absent optional into an empty string, so a row's "" means the option was
    // not given.
    QCOMPARE(line.database.value_or(QString()), database);
    QCOMPARE(line.server.value_or(QString()), server);
    QCOMPARE(line.copyTarget, copyTarget);
    QCOMPARE(line.error, error);
}

void TestCommandLine::programWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // The expected texts come from the program's own helpText and wrongUsageText. These rows
    // therefore check that the executable prints exactly those texts, on the right stream, with
    // the right status. Help and version print to stdout with status 0; wrong usage prints to
    // stderr with status 2.
    const QString version = QStringLiteral("morvane %1\n").arg(buildinfo::Version);
    // Builds a CommandLine holding only the error, so wrongUsageText yields the text the program
    // should print for that error.
    const auto wrong = [](const QString &error) {
        CommandLine line;
        line.error = error;
        return app::wrongUsageText(line);
    };
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << app::helpText() << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "" << wrong("未知的选项 --bogus");
    QTest::newRow("missing value") << QStringList{"--database"} << 2 << "" << wrong("选项 --database 后面缺少 PATH");
    QTest::newRow("stray argument") << QStringList{"a.db"} << 2 << "" << wrong("多余的参数 a.db");
}

namespace {

// The environment without a window system to reach.
QProcessEnvironment withoutDisplay()
{
    // Starts from the current environment and removes the variables through which Qt finds a
    // display or a platform plugin.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    return environment;
}

} // namespace

// The program itself, where no window system can be reached: anything that tried to open a
// window would end on that, not with the status and texts expected.
void TestCommandLine::programWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(QStringLiteral(MORVANE_PROGRAM), arguments);
    // The 30-second wait bounds a hang. If it times out, the program never exited on its own.
    QVERIFY(program.waitForFinished(30000));
    // Requiring NormalExit rules out a crash, so the exit code compared below is one the program
    // chose.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), err);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), out);
    QCOMPARE(program.exitCode(), status);
}

// The libraries only a few commands use are not the program's own: its modules and helper
// program bring them when a command needs them. The program finds those through its own
// lookup (here: beside it in the build tree), as copying to a server shows: it fails for want
// of a server, not of the server module.
void TestCommandLine::programLoadsFeatureLibrariesItself()
{
    // ldd lists the shared libraries the executable is linked against. Qt Widgets must be among
    // them; none of the listed feature libraries may be.
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(MORVANE_PROGRAM)});
    QVERIFY(ldd.waitForFinished(30000));
    const QString linked = QString::fromUtf8(ldd.readAllStandardOutput());
    QVERIFY2(linked.contains(QStringLiteral("libQt6Widgets")), qPrintable(linked));
    // The library's name is the failure message, so a failing run names the library that was
    // linked.
    for (const char *library : {"libpq", "libmdb", "liborcus", "libboost", "libxlsxwriter", "libzip", "libqpdf"})
        QVERIFY2(!linked.contains(QLatin1String(library)), library);

    QTemporaryDir dir;
    // An empty file in the temporary directory serves as the --database path, so the copy has a
    // source file that exists.
    QFile empty(dir.filePath(QStringLiteral("信息.db")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(QStringLiteral(MORVANE_PROGRAM),
                  {QStringLiteral("--database"), empty.fileName(), QStringLiteral("--copy-to-server"),
                   QStringLiteral("host=%1 dbname=none connect_timeout=2").arg(dir.filePath(QStringLiteral("no-server")))});
    QVERIFY(program.waitForFinished(30000));
    const QString said = QString::fromUtf8(program.readAllStandardError());
    // The message must name the server from the connection string. This shows the server module
    // was loaded and tried to connect. Status 1 is distinct from the 2 used for wrong usage.
    QVERIFY2(said.startsWith(QStringLiteral("无法连接数据库服务器 服务器 %1").arg(dir.filePath(QStringLiteral("no-server")))),
             qPrintable(said));
    QCOMPARE(program.exitCode(), 1);
}

namespace {

// A line of the manual page as it reads: the macro's arguments joined, escapes resolved.
QString readable(QString line)
{
    // Matches roff font macros such as .B or .BR at the start of a line. Their quoted or bare
    // arguments are joined without spaces, as these macros print them. For example, .BR --database
    // " PATH" becomes "--database PATH".
    static const QRegularExpression fontMacro(QStringLiteral("^\\.(B|I|BI|BR|IR|RB|RI|IB)\\s+"));
    if (fontMacro.match(line).hasMatch()) {
        line.remove(fontMacro);
        QString joined;
        static const QRegularExpression argument(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
        for (const QRegularExpressionMatch &match : argument.globalMatch(line))
            joined += match.captured(1) + match.captured(2);
        line = joined;
    }
    // Inline font escapes \fB, \fI, \fR and \fP are then dropped, as is the \: break point, and \-
    // becomes a plain hyphen.
    line.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    line.remove(QStringLiteral("\\:"));
    line.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    return line;
}

} // namespace

// Every option --help lists is in the manual page with the same words, in the same order,
// and the manual page names this version.
void TestCommandLine::helpMatchesManual()
{
    QFile file(QStringLiteral(MORVANE_MANUAL));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList manual = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The first line must be the .TH header, and it must carry this build's version in quotes.
    QVERIFY(manual.first().startsWith(QStringLiteral(".TH MORVANE 1 ")));
    QVERIFY(manual.first().contains(QStringLiteral("\"Morvane %1\"").arg(buildinfo::Version)));

    QStringList documented;
    // The section header must be exactly ".SH 选项". A result above 0 also rules out a missing
    // header (-1); index 0 is the .TH line already checked.
    const qsizetype options = manual.indexOf(QStringLiteral(".SH 选项"));
    QVERIFY(options > 0);
    // Each .TP before the next .SH contributes its tag line and the following description line,
    // joined by two spaces. The bound i + 2 < size keeps both reads in range.
    for (qsizetype i = options + 1; i + 2 < manual.size() && !manual.at(i).startsWith(QStringLiteral(".SH")); ++i) {
        if (manual.at(i) == QLatin1String(".TP"))
            documented << readable(manual.at(i + 1)) + QStringLiteral("  ") + readable(manual.at(i + 2));
    }

    QStringList listed;
    // Picks help lines indented two spaces that start with a dash. The lazy group ends the option
    // part at the first run of two or more spaces, and the rest is the description. Each line is
    // rebuilt in the same two-space form as the manual entries.
    static const QRegularExpression optionLine(QStringLiteral("^  (-\\S.*?)\\s{2,}(\\S.*)$"));
    for (const QString &line : app::helpText().split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = optionLine.match(line);
        if (match.hasMatch())
            listed << match.captured(1) + QStringLiteral("  ") + match.captured(2);
    }
    // The help text must list exactly five options.
    QCOMPARE(listed.size(), 5);
    QCOMPARE(documented, listed);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
