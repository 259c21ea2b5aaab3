/*
 * Qt Test cases for the database settings dialog, the saved database choice, how start-up picks
 * and opens a file or PostgreSQL server database, passwords kept in the libpq password file, and
 * copying a file database onto a server. init() gives each test its own temporary home: QSettings'
 * user scope and PGPASSFILE both point into it, so saved choices and passwords never carry over
 * between tests, and cleanup() closes the database and restores the shared throw-away server.
 * Tests drive the dialog through the press/type/fill helpers and record message boxes and file
 * choosers with FakePrompter and FakeChooser. Each _data slot declares the rows that the slot of
 * the same name fetches with QFETCH, and tests that need a live server skip when none is
 * configured.
 */
#include "app/copytoserver.h"
#include "app/dbsettings.h"
#include "app/frm_dbsettings.h"
#include "app/frm_main.h"
#include "app/startup.h"
#include "engine/database.h"
#include "engine/dberror.h"
#include "records/receipts.h"
#include "engine/rowcursor.h"
#include "engine/schema.h"
#include "records/settings.h"
#include "engine/sql.h"
#include "support/buildtree.h"
#include "support/fakechooser.h"
#include "support/fakeprompter.h"
#include "support/login.h"
#include "support/screendriver.h"
#include "support/testdb.h"
#include "support/throwawayserver.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

// QTest::addColumn and QFETCH need these types registered as metatypes, so that data rows can
// carry a DbChoice or an optional option string.
Q_DECLARE_METATYPE(app::DbChoice)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The dialog's window title, compared as it stands with the title FakePrompter records for the
// dialog's own messages.
const QString Title = QStringLiteral("数据库设置");
// The confirmation the dialog shows after OK has saved a choice; it is expected together with
// Title.
const QString Saved = QStringLiteral("设置已保存，下次启动程序时使用新的数据库。");
// Object names of the four server boxes, in the same order as the first four server::Address
// fields (host, port, name, user), so typeInto and boxTexts can zip them with an address.
const QStringList ServerBoxes{"txtHost", "txtPort", "txtName", "txtUser"};

// The role the test server asks a password of (its pg_hba.conf says so); every test that
// needs a password logs in as it, with this password.
const QString PasswordRole = QStringLiteral("morvane_pw");
const QString RolePassword = QStringLiteral("Morvane-pw-1");

// Runs `sql` as the server's superuser on the maintenance database.
void administer(const QStringList &sql)
{
    TestDb::administer(TestDb::maintenanceDatabase(), sql);
}

// An empty database of this process's own, owned by the role that must give a password.
server::Address freshPasswordDatabase()
{
    // Starts from the maintenance database's host and port. The process id in the name keeps
    // concurrent test runs from dropping each other's database.
    server::Address address = TestDb::maintenanceDatabase();
    address.name = QStringLiteral("morvane_pw_%1").arg(QCoreApplication::applicationPid());
    address.user = PasswordRole;
    // The DO block swallows duplicate_object and unique_violation, so repeated or concurrent calls
    // share one role. The password is reset on every call, and DROP ... WITH (FORCE) ends
    // lingering connections, so each call returns an empty database owned by the password role.
    administer({QStringLiteral("DO $$ BEGIN CREATE ROLE %1 LOGIN; EXCEPTION WHEN duplicate_object OR unique_violation "
                               "THEN NULL; END $$")
                    .arg(PasswordRole),
                QStringLiteral("ALTER ROLE %1 LOGIN PASSWORD '%2'").arg(PasswordRole, RolePassword),
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(address.name),
                QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(address.name, PasswordRole)});
    return address;
}

// The boxes of the dialog, as a user fills them: the kind of database, then its boxes.
void fill(Frm_DbSettings &dialog, bool onServer, const QStringList &serverBoxes, const QString &password, bool keep)
{
    // For a file choice only the radio button is pressed; the server boxes keep whatever they
    // showed.
    press(&dialog, onServer ? "optServer" : "optFile");
    if (!onServer)
        return;
    // typeInto pairs ServerBoxes with the given texts in order; rows passing an empty list are
    // file rows that never get here.
    typeInto(&dialog, ServerBoxes, serverBoxes);
    type(&dialog, "txtPassword", password);
    // press flips the box, so it is pressed only when its state differs from `keep`. A dialog
    // opened with a saved password starts ticked, and an unconditional press would untick it.
    if (control<QCheckBox>(dialog, "chkSavePassword")->isChecked() != keep)
        press(&dialog, "chkSavePassword");
}

// A database file with 1 to 6 rows in its six tables, in their order, a setting and two
// receipts.
void writeFile(const QString &path)
{
    // Opens `path` as the current database. The school name set next becomes the file's first
    // trail entry, which copyToServer later expects on the server.
    db::open(path);
    settings::setValue(settings::SchoolName, QStringLiteral("第一中学"));
    // Two receipts, for payments 1 and 2, with the same print time and printer.
    for (const int payment : {1, 2}) {
        db::insertRow(schema::Receipts, {{"收据编号", receipts::number(2026, payment)}, {"交费编号", payment},
                                         {"打印时间", "2026-12-13T08:00:00"}, {"打印人", "admin"}});
    }
    // rows grows by one per table, so the k-th table of schema::tables() gets k rows: 1 for the
    // first, 6 for the sixth. These are the counts copyToServer expects.
    int rows = 0;
    for (const schema::Table &table : schema::tables()) {
        ++rows;
        for (int row = 0; row < rows; ++row) {
            db::FieldValues values;
            // Date fields get 2004-05-(row+1); every other field gets its own name and the row
            // index, e.g. field "x" in row 0 holds "x 0".
            for (const QString &field : table.fields)
                values.append({field, schema::isDateField(field) ? QVariant(QDate(2004, 5, row + 1))
                                                                 : QVariant(QStringLiteral("%1 %2").arg(field).arg(row))});
            db::insertRow(table.name, values);
        }
    }
    // Closed before the copy, so this process does not hold the file open while copyToServer reads
    // it.
    db::close();
}

// The start of the line ~/.pgpass holds for `address`: host, port, database and user.
QString passwordLineFor(const server::Address &address)
{
    // The trailing empty element makes the join end in a colon, so callers append the password:
    // host "h", port "5432", name "d", user "u" gives "h:5432:d:u:".
    return QStringList{address.host, address.port, address.name, address.user, ""}.join(':');
}

// Follows server::describe(address) in the password prompt that start-up shows; ServerTitle is
// that prompt's title.
const QString Asked = QStringLiteral("\n请输入数据库服务器的密码：");
const QString ServerTitle = QStringLiteral("数据库服务器");

// Opens the server with `password`, counts the rows of every table in schema::allTables() with a
// SELECT *, and formats one line per table in the shape copyToServer prints, so the two can be
// compared line by line. It closes the connection before returning.
QStringList rowCounts(const server::Address &address, const QString &password = {})
{
    db::openServer(address, password);
    QStringList counts;
    for (const schema::Table &table : schema::allTables())
        counts << QStringLiteral("%1：%2 行").arg(table.name).arg(db::countRows(Statement("SELECT * FROM " + table.name)));
    db::close();
    return counts;
}

} // namespace

// Each private slot is one Qt Test case; a slot ending in _data supplies the rows for the slot of
// the same name. Members hold the server shared by the whole run and the home folder that each
// test gets.
class TestDbSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void menuCommandOpensTheDialog();
    void choiceSavedAndShownAgain_data();
    void choiceSavedAndShownAgain();
    void refusals_data();
    void refusals();
    void cancelSavesNothing();
    void testConnection_data();
    void testConnection();
    void startChoice_data();
    void startChoice();
    void startOnServerWithPassword_data();
    void startOnServerWithPassword();
    void statusBarNamesTheDatabase();
    void copyToServer_data();
    void copyToServer();
    void copyRefusesNonEmptyDatabase();
    void serverRefusalsSayWhy_data();
    void serverRefusalsSayWhy();
    void changedPasswordIsAskedForAndReplaced_data();
    void changedPasswordIsAskedForAndReplaced();
    void savedPasswordIsShownAndForgotten_data();
    void savedPasswordIsShownAndForgotten();
    void savedPasswordGoesBeforeAWiderLine();
    void serverCommandsWithoutTheModule_data();
    void serverCommandsWithoutTheModule();

private:
    // The password file's lines; written as libpq wants it (mode 0600).
    void writePasswordFile(const QStringList &lines) const;
    // Lines of the password file. A file that cannot be opened gives an empty list, and one
    // readable by others gives a single marker line, so any comparison with expected lines fails
    // visibly.
    QStringList passwordLines() const;
    // A server of the tests' own, for those that fill it up or change what it accepts.
    std::unique_ptr<ThrowAwayServer> m_server;
    // The user's settings and password file, in a folder of each test's own.
    std::unique_ptr<QTemporaryDir> m_home;
    // QSettings is pointed at m_home in init(), so the program's settings land at this path; tests
    // check that it exists only after a save.
    QString settingsFile() const { return m_home->filePath("Morvane/Morvane.conf"); }
    // init() sets PGPASSFILE to this path, so both libpq and the program use it instead of the
    // user's real password file.
    QString passwordFile() const { return m_home->filePath("pgpass"); }
};

void TestDbSettings::initTestCase()
{
    // The server is started only when unavailable() gives no reason. Otherwise m_server stays
    // null, tests guarded by SKIP_UNLESS_THROWAWAY_SERVER skip, and cleanup() checks for null.
    if (ThrowAwayServer::unavailable().isEmpty())
        m_server = std::make_unique<ThrowAwayServer>();
}

void TestDbSettings::cleanupTestCase()
{
    // Stops the server once, after every test has run.
    m_server.reset();
}

void TestDbSettings::writePasswordFile(const QStringList &lines) const
{
    QFile file(passwordFile());
    // Truncate drops what a previous call wrote; every line, the last included, ends in a newline.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((lines.join('\n') + '\n').toUtf8());
    file.close();
    // Permissions are narrowed after writing to owner read and write only, since libpq ignores a
    // password file that others can read.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
}

QStringList TestDbSettings::passwordLines() const
{
    QFile file(passwordFile());
    // A missing file reads as no lines, which tests compare against an empty or untouched list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // libpq reads a password file that only its owner can read, and none other.
    if ((file.permissions() & ~(QFile::ReadUser | QFile::WriteUser)) != QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner))
        return {"(readable by others)"};
    // The final newline leaves an empty last element, which is dropped: "a\nb\n" gives {"a", "b"}.
    // Blank lines in the middle stay, and tests rely on that.
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TestDbSettings::init()
{
    // Assigning a new QTemporaryDir destroys the previous one, which removes the previous test's
    // folder.
    m_home = std::make_unique<QTemporaryDir>();
    // QSettings user-scope files now live in the temporary home, so app::savedChoice() starts with
    // nothing saved.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home->path());
    // libpq reads the password file named by PGPASSFILE, so the user's own file is never read or
    // changed.
    qputenv("PGPASSFILE", passwordFile().toLocal8Bit());
}

void TestDbSettings::cleanup()
{
    // Closing here keeps a test that failed while a database was open from handing its connection
    // to the next test.
    db::close();
    // Only when a throw-away server was started; some tests change it, e.g. with fillSlots.
    if (m_server)
        m_server->restore();
}

void TestDbSettings::menuCommandOpensTheDialog()
{
    // runCommand reports the class name and the title of the window the menu command opened.
    QCOMPARE(runCommand("Mun_DbSettings"), (QStringList{"Frm_DbSettings", Title}));
}

void TestDbSettings::choiceSavedAndShownAgain_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<QStringList>("serverBoxes"); // host, port, name, user
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QString>("passwordLine"); // empty: no password file

    // The file row saves no password file. The kept server row expects the ':' in the password
    // escaped as "\:", as the password file's format requires.
    QTest::newRow("file") << false << QStringList() << "" << false << "";
    QTest::newRow("server") << true << QStringList{"db.school", "6543", "学籍", "clerk"} << "s3cret:x" << false << "";
    QTest::newRow("server, password kept") << true << QStringList{"db.school", "6543", "学籍", "clerk"} << "s3cret:x"
                                           << true << "db.school:6543:学籍:clerk:s3cret\\:x";
    // A local server with empty host and user and no password writes no password file, even with
    // the box ticked.
    QTest::newRow("local server, kept without a password") << true << QStringList{"", "", "morvane", ""} << "" << true
                                                           << "";
}

void TestDbSettings::choiceSavedAndShownAgain()
{
    QFETCH(bool, onServer);
    QFETCH(QStringList, serverBoxes);
    QFETCH(QString, password);
    QFETCH(bool, keep);
    QFETCH(QString, passwordLine);

    FakePrompter prompter;
    FakeChooser chooser;
    // The chooser answers Browse with a path inside the temporary home; every row presses Browse,
    // so this file is saved even for a server choice.
    chooser.answer = m_home->filePath("办公室/信息.db");
    bool accepted = false;
    // The callback runs while the dialog is on screen, so its result is read there.
    runCommand("Mun_DbSettings", [&](QWidget *screen) {
        auto &dialog = *qobject_cast<Frm_DbSettings *>(screen);
        // Nothing saved yet: the default file, and the usual port.
        QVERIFY(control<QRadioButton>(dialog, "optFile")->isChecked());
        QCOMPARE(textOf(&dialog, "txtFile"), db::defaultPath());
        // With nothing saved, only the port box is filled, with the default 5432.
        QCOMPARE(boxTexts(&dialog, ServerBoxes), (QStringList{"", "5432", "", ""}));
        QCOMPARE(control<QLineEdit>(dialog, "txtPassword")->echoMode(), QLineEdit::Password);
        press(&dialog, "cmdBrowse");
        fill(dialog, onServer, serverBoxes, password, keep);
        press(&dialog, "cmdOK");
        accepted = dialog.result() == QDialog::Accepted;
    });
    QVERIFY(accepted);
    QCOMPARE(prompter.shown(), (QList<ui::Prompt>{{Saved, Title}}));
    QCOMPARE(chooser.titles, QStringList{"选择数据库文件"});

    app::DbChoice expected;
    expected.engine = onServer ? db::Engine::Server : db::Engine::File;
    expected.file = chooser.answer;
    // A file choice saves the default address: empty boxes and port 5432. The fifth field is
    // expected empty in every row.
    expected.address = {"", "5432", "", "", ""};
    if (onServer)
        expected.address = {serverBoxes[0], serverBoxes[1], serverBoxes[2], serverBoxes[3], ""};
    QCOMPARE(app::savedChoice(), expected);

    // The settings file never holds a password.
    QFile settings(settingsFile());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    QVERIFY(stored.contains("[database]"));
    // Both the typed text and "s3cret" are searched for, so neither the raw password nor its
    // escaped form "s3cret\:x" may appear in the settings.
    if (!password.isEmpty())
        QVERIFY2(!stored.contains(password.toUtf8()) && !stored.contains("s3cret"), stored.constData());

    QFile passwords(passwordFile());
    // The password file exists exactly when a kept line is expected.
    QCOMPARE(passwords.exists(), !passwordLine.isEmpty());
    if (passwords.exists()) {
        // Same mask as passwordLines(): only owner read and write may be set.
        QCOMPARE(passwords.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(passwords.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(passwords.readAll()), passwordLine + "\n");
    }

    // Opened again, the dialog shows what was saved, and no password.
    Frm_DbSettings again;
    QCOMPARE(control<QRadioButton>(again, "optServer")->isChecked(), onServer);
    QCOMPARE(textOf(&again, "txtFile"), chooser.answer);
    QCOMPARE(boxTexts(&again, ServerBoxes),
             (QStringList{expected.address.host, expected.address.port, expected.address.name, expected.address.user}));
    QCOMPARE(textOf(&again, "txtPassword"), QString());
    // The box shows whether a password is saved.
    QCOMPARE(control<QCheckBox>(again, "chkSavePassword")->isChecked(), !passwordLine.isEmpty());
    // Only the boxes of the chosen kind take input.
    QCOMPARE(control(again, "txtFile")->isEnabled(), !onServer);
    QCOMPARE(control(again, "txtName")->isEnabled(), onServer);
    QCOMPARE(control(again, "cmdTest")->isEnabled(), onServer);
}

void TestDbSettings::refusals_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<QStringList>("serverBoxes");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // A name of only spaces counts as empty, so the check ignores whitespace; the file row below
    // works the same way.
    QTest::newRow("no database name") << true << QStringList{"db.school", "5432", "  ", "clerk"} << "x.db"
                                      << "请输入数据库名！" << "txtName";
    // 0 lies outside the accepted port range 1 to 65535.
    QTest::newRow("port 0") << true << QStringList{"db.school", "0", "morvane", "clerk"} << "x.db"
                            << "端口必须是 1 到 65535 之间的数字！" << "txtPort";
    QTest::newRow("no file") << false << QStringList() << "  " << "请输入数据库文件的路径！" << "txtFile";
}

void TestDbSettings::refusals()
{
    QFETCH(bool, onServer);
    QFETCH(QStringList, serverBoxes);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    FakePrompter prompter;
    Frm_DbSettings dialog;
    // Shown active so that focus moves and can be checked after each refusal.
    showActive(dialog);
    // A file is typed in every row; the server rows give a valid one, so only the server box under
    // test is wrong.
    type(&dialog, "txtFile", file);
    fill(dialog, onServer, serverBoxes, "s3cret", true);
    // OK and Test must refuse alike. Test is disabled for a file choice, and a disabled button is
    // skipped.
    for (const char *button : {"cmdOK", "cmdTest"}) {
        if (!control(dialog, button)->isEnabled())
            continue;
        prompter.clear();
        press(&dialog, button);
        // One message per press, with the dialog's title, an Ok button and the exclamation icon;
        // focus then lands on the offending box and the dialog stays open.
        QCOMPARE(prompter.shown(), (QList<ui::Prompt>{{message, Title, ui::Buttons::Ok, ui::Icon::Exclamation}}));
        QCOMPARE(focusName(dialog), focus);
        QVERIFY(dialog.isVisible());
    }
    // A refusal writes neither the settings nor a password, although the password box was ticked.
    QVERIFY(!QFile::exists(settingsFile()));
    QVERIFY(!QFile::exists(passwordFile()));
}

void TestDbSettings::cancelSavesNothing()
{
    FakePrompter prompter;
    Frm_DbSettings dialog;
    showActive(dialog);
    fill(dialog, true, {"db.school", "5432", "morvane", "clerk"}, "s3cret", true);
    // Escape closes the dialog like Cancel: no message, the saved engine is still the default
    // File, and nothing is written despite the ticked box.
    QTest::keyClick(control(dialog, "txtName"), Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QVERIFY(prompter.shown().isEmpty());
    QCOMPARE(app::savedChoice().engine, db::Engine::File);
    QVERIFY(!QFile::exists(passwordFile()));
}

void TestDbSettings::testConnection_data()
{
    QTest::addColumn<QString>("where"); // nowhere, the server's own database, or one that wants a password
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("told"); // the message, or how it begins

    // libpq treats a host starting with '/' as a Unix socket folder. Nothing listens there, so the
    // message begins with the failure followed by the server's description.
    QTest::newRow("no server there") << "nowhere" << "" << "无法连接数据库服务器 服务器 /nonexistent/folder";
    QTest::newRow("the server") << "maintenance" << "" << "连接成功。";
    QTest::newRow("right password") << "password" << RolePassword << "连接成功。";
    QTest::newRow("wrong password") << "password" << "wrong" << "数据库服务器没有接受用户名或密码。";
    QTest::newRow("no password") << "password" << "" << "数据库服务器要求输入密码。";
}

void TestDbSettings::testConnection()
{
    QFETCH(QString, where);
    QFETCH(QString, password);
    QFETCH(QString, told);

    // The default address needs no server; the other rows replace it and skip without one.
    server::Address address{"/nonexistent/folder", "5432", "morvane", "clerk", ""};
    if (where != "nowhere") {
        SKIP_UNLESS_ON_SERVER();
        // "maintenance" connects to the test server's own database. "password" uses a fresh
        // database whose owner must give a password.
        address = where == "maintenance" ? TestDb::maintenanceDatabase() : freshPasswordDatabase();
    }
    FakePrompter prompter;
    Frm_DbSettings dialog;
    // keep is false, so even a successful test has nothing to save.
    fill(dialog, true, {address.host, address.port, address.name, address.user}, password, false);
    press(&dialog, "cmdTest");

    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY2(prompter.last().text.startsWith(told), qPrintable(prompter.last().text));
    QCOMPARE(prompter.last().title, Title);
    // Success is shown without an icon; every failure is shown with the critical icon.
    QCOMPARE(prompter.last().icon, told == "连接成功。" ? ui::Icon::None : ui::Icon::Critical);
    // The message never repeats the password, even when the server rejects it.
    QVERIFY2(!prompter.last().text.contains(RolePassword), qPrintable(prompter.last().text));
    // A test saves nothing.
    QVERIFY(!QFile::exists(settingsFile()));
    QVERIFY(!QFile::exists(passwordFile()));
}

void TestDbSettings::startChoice_data()
{
    QTest::addColumn<QString>("saved"); // nothing, file, server
    QTest::addColumn<std::optional<QString>>("databaseOption");
    QTest::addColumn<std::optional<QString>>("serverOption");
    QTest::addColumn<QString>("expected"); // file, saved file, saved server, option server, or the refusal

    const std::optional<QString> none;
    const std::optional<QString> file = QStringLiteral("命令行.db");
    // A conninfo string with a quoted dbname that holds a space; it must parse to host db.school,
    // port 6543, that name and user clerk.
    const std::optional<QString> server = QStringLiteral("host=db.school port=6543 dbname='学 籍' user=clerk");
    QTest::newRow("nothing saved, no option") << "nothing" << none << none << "default file";
    QTest::newRow("saved file") << "file" << none << none << "saved file";
    QTest::newRow("saved server") << "server" << none << none << "saved server";
    QTest::newRow("--database over a saved server") << "server" << file << none << "option file";
    QTest::newRow("--server over a saved file") << "file" << none << server << "option server";
    QTest::newRow("--server with a password")
        << "file" << none << std::optional<QString>("host=db.school dbname=x password=s3cret") << "数据库密码不能写在启动参数中";
    QTest::newRow("--server without a database") << "file" << none << std::optional<QString>("host=db.school")
                                                 << "数据库服务器的设置“host=db.school”中没有数据库名";
    QTest::newRow("both options") << "file" << file << server << "--database 和 --server 不能同时使用。";
}

void TestDbSettings::startChoice()
{
    QFETCH(QString, saved);
    QFETCH(std::optional<QString>, databaseOption);
    QFETCH(std::optional<QString>, serverOption);
    QFETCH(QString, expected);

    // Saved rows share this file and the socket-folder address and differ only in their engine.
    const QString savedFile = m_home->filePath("保存的.db");
    const server::Address savedServer{"/nonexistent/folder", "5432", "morvane", "clerk", ""};
    if (saved != "nothing")
        QVERIFY(app::saveChoice({saved == "server" ? db::Engine::Server : db::Engine::File, savedFile, savedServer}));
    // The option's relative name is placed in the temporary home, so opening it creates the file
    // there.
    if (databaseOption)
        databaseOption = m_home->filePath(*databaseOption);

    const app::DbChoice fromSettings = app::savedChoice();
    app::DbChoice want = fromSettings;
    if (expected == "default file") {
        // With nothing saved and no option, start-up uses the default file with the default
        // address.
        want = {db::Engine::File, db::defaultPath(), {"", "5432", "", "", ""}};
    } else if (expected == "option file") {
        want.engine = db::Engine::File;
        want.file = *databaseOption;
    } else if (expected == "option server") {
        want.engine = db::Engine::Server;
        want.address = {"db.school", "6543", "学 籍", "clerk", ""};
    } else if (expected != "saved file" && expected != "saved server") {
        // Refused: told, and nothing opened.
        try {
            // chosenDatabase reports a refusal by throwing DbError; returning normally is a
            // failure.
            app::chosenDatabase(databaseOption, serverOption);
            QFAIL("accepted");
        } catch (const DbError &error) {
            QVERIFY2(error.text().startsWith(expected), qPrintable(error.text()));
        }
        FakePrompter prompter;
        // openStartDatabase, for the same options, shows the refusal as one critical message and
        // returns false.
        QVERIFY(!app::openStartDatabase(databaseOption, serverOption));
        QCOMPARE(prompter.shown().size(), 1);
        QVERIFY(prompter.last().text.startsWith(expected));
        QCOMPARE(prompter.last().icon, ui::Icon::Critical);
        QVERIFY(!db::isOpen());
        return;
    }
    QCOMPARE(app::chosenDatabase(databaseOption, serverOption), want);
    // The command line changes nothing saved.
    QCOMPARE(app::savedChoice(), fromSettings);

    // A file choice opens that file (the default one is the user's own: left alone).
    if (want.engine == db::Engine::File && expected != "default file") {
        FakePrompter prompter;
        QVERIFY(app::openStartDatabase(databaseOption, serverOption));
        QCOMPARE(db::filePath(), want.file);
        QVERIFY(prompter.shown().isEmpty());
    }
}

void TestDbSettings::startOnServerWithPassword_data()
{
    QTest::addColumn<bool>("inPasswordFile");
    QTest::addColumn<QStringList>("typed"); // what the user types when asked; none: cancelled
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("failure"); // how the message begins, when one is shown

    QTest::newRow("typed") << false << QStringList{RolePassword} << true << "";
    QTest::newRow("typed wrong") << false << QStringList{"wrong"} << false << "数据库服务器没有接受用户名或密码。";
    QTest::newRow("typed none") << false << QStringList{""} << false << "数据库服务器要求输入密码。";
    // An empty script cancels the prompt: opening fails, but no error message follows.
    QTest::newRow("cancelled") << false << QStringList() << false << "";
    // The password is saved beforehand, so nobody is asked.
    QTest::newRow("in ~/.pgpass") << true << QStringList() << true << "";
}

void TestDbSettings::startOnServerWithPassword()
{
    QFETCH(bool, inPasswordFile);
    QFETCH(QStringList, typed);
    QFETCH(bool, opened);
    QFETCH(QString, failure);
    SKIP_UNLESS_ON_SERVER();

    const server::Address address = freshPasswordDatabase();
    // savePassword writes to the file that PGPASSFILE names.
    if (inPasswordFile)
        server::savePassword(address, RolePassword);
    FakePrompter prompter;
    // Queued answers to text prompts; an empty list makes the prompt a cancellation.
    prompter.scriptText(typed);
    QCOMPARE(app::openServerDatabase(address), opened);

    QList<ui::Prompt> asked;
    if (!inPasswordFile)
        asked << ui::Prompt{server::describe(address) + "\n请输入数据库服务器的密码：", "数据库服务器", ui::Buttons::OkCancel,
                            ui::Icon::None, ui::Answer::Ok, ui::Entry::Password};
    // The password prompt comes first, then at most one error.
    QCOMPARE(prompter.shown().mid(0, asked.size()), asked);
    QCOMPARE(prompter.shown().size(), asked.size() + (failure.isEmpty() ? 0 : 1));
    if (!failure.isEmpty()) {
        QVERIFY2(prompter.last().text.startsWith(failure), qPrintable(prompter.last().text));
        // Start-up errors carry their own title, not the dialog's.
        QCOMPARE(prompter.last().title, QString("错误"));
        QCOMPARE(prompter.last().icon, ui::Icon::Critical);
    }
    QCOMPARE(db::isOpen(), opened);
    if (opened) {
        QCOMPARE(db::engine(), db::Engine::Server);
        QCOMPARE(db::serverAddress(), std::optional(address));
        QCOMPARE(db::countRows(Statement("SELECT * FROM 用户资料")), 0);
        // Grids read through a second connection, which is given the same password.
        db::RowCursor grid(Statement("SELECT count(*) FROM 用户资料"));
        QString error;
        // count(*) comes back as an unsigned 64-bit 0. An empty error shows that the grid's second
        // connection was given the typed password without another prompt.
        QCOMPARE(grid.read(1, &error), (QList<QVariantList>{{0ULL}}));
        QCOMPARE(error, QString());
    }
    // A typed password is used for this run only.
    QCOMPARE(QFile::exists(passwordFile()), inPasswordFile);
}

void TestDbSettings::statusBarNamesTheDatabase()
{
    // TestDb opens the test database, a file or the server depending on TestDb::onServer().
    TestDb fixture;
    app::LoggedIn loggedIn = loggedInAs();
    Frm_Main main(loggedIn);
    const QString database = db::description();
    // The description names the server's database or the file's path.
    QVERIFY(database.contains(TestDb::onServer() ? db::serverAddress()->name : fixture.path()));
    auto *panel = main.findChild<QLabel *>("PanelDb");
    QVERIFY(panel);
    QCOMPARE(panel->toolTip(), database);
    // The window opens wide enough to show it.
    showActive(main);
    // Shown whole, or with its middle left out: the database's own name stays in sight.
    QVERIFY2(panel->text() == database || panel->text().contains("…"), qPrintable(panel->text()));
    QVERIFY(panel->text().startsWith("数据库："));
    // Its last four characters stay visible, so elision never cuts the end, where the database's
    // name is.
    QVERIFY2(panel->text().endsWith(database.right(4)), qPrintable(panel->text()));
    // The label is wide enough for its text, and its right edge lies inside the window.
    QVERIFY(panel->width() >= panel->fontMetrics().horizontalAdvance(panel->text()));
    QVERIFY2(panel->mapTo(&main, QPoint(panel->width(), 0)).x() <= main.width(),
             qPrintable(QStringLiteral("%1 %2").arg(panel->mapTo(&main, QPoint(panel->width(), 0)).x()).arg(main.width())));
    // The other status panels remain.
    for (const char *other : {"Panel1", "Panel2", "Panel3"})
        QVERIFY(main.findChild<QLabel *>(other));
}

void TestDbSettings::copyToServer_data()
{
    QTest::addColumn<QString>("target"); // own: this process's emptied database; password: one that wants it
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<std::optional<QString>>("typed"); // what the terminal gives when asked
    QTest::addColumn<QString>("failure"); // how the error begins; empty: copied

    const std::optional<QString> none;
    // The emptied database needs no password, so nobody is asked. In the password rows the
    // terminal is asked once; an empty optional means no password can be had.
    QTest::newRow("into an empty database") << "own" << true << none << "";
    QTest::newRow("password typed") << "password" << true << std::optional<QString>(RolePassword) << "";
    QTest::newRow("password wrong") << "password" << true << std::optional<QString>("wrong")
                                    << "数据库服务器没有接受用户名或密码。";
    QTest::newRow("password not to be had") << "password" << true << none << "数据库服务器要求输入密码。";
    // A missing file fails before any server is contacted, so this row also runs without a server.
    QTest::newRow("no such file") << "own" << false << none << "找不到数据库文件";
}

void TestDbSettings::copyToServer()
{
    QFETCH(QString, target);
    QFETCH(bool, fileExists);
    QFETCH(std::optional<QString>, typed);
    QFETCH(QString, failure);
    // Only a missing file is told before the server is asked anything.
    if (fileExists)
        SKIP_UNLESS_ON_SERVER();

    // Without a test server only the missing-file row gets this far, so an address that is never
    // reached is enough.
    const server::Address address = !TestDb::onServer()  ? server::Address{"/nonexistent/folder", "", "morvane", "", ""}
                                    : target == "own" ? *TestDb::emptiedServerDatabase()
                                                      : freshPasswordDatabase();
    const QString file = m_home->filePath("信息.db");
    if (fileExists)
        writeFile(file);
    int asked = 0;
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    // The callback counts how often a password is asked for and gives the row's answer.
    const int status = app::copyToServer(server::conninfo(address), file, outStream, errStream, [&] {
        ++asked;
        return typed;
    });

    // Asked exactly once for the password database, even when the answer is wrong, and never for
    // the emptied one.
    QCOMPARE(asked, target == "password" ? 1 : 0);
    // Closed as the program closes its own file: no -wal or -shm left beside it.
    QCOMPARE(QDir(m_home->path()).entryList({"信息.db*"}, QDir::Files),
             fileExists ? QStringList{"信息.db"} : QStringList());
    if (!failure.isEmpty()) {
        QCOMPARE(status, 1);
        QCOMPARE(out, QString());
        // A failure prints a single line on the error stream and nothing on the output stream.
        QVERIFY2(err.startsWith(failure) && err.endsWith("\n") && err.count('\n') == 1, qPrintable(err));
        return;
    }
    QCOMPARE(status, 0);
    QCOMPARE(err, QString());
    // From writeFile: six tables holding 1 to 6 rows, one trail entry from the school-name
    // setting, one setting and two receipts. Then a line naming the destination, and an empty
    // element from the final newline.
    const QStringList expected{"用户资料：1 行", "班级表：2 行", "学生档案：3 行", "课程表：4 行", "成绩表：5 行", "交费表：6 行",
                               "操作记录：1 行", "设置表：1 行", "收据表：2 行",
                               QStringLiteral("已复制到 %1。").arg(server::describe(address)), ""};
    QCOMPARE(out.split('\n'), expected);
    // On the server the trail holds one entry more: the copy's own.
    QStringList afterCopy = expected.mid(0, 9);
    afterCopy[6] = "操作记录：2 行";
    // Rows without a typed password connect with an empty one.
    QCOMPARE(rowCounts(address, typed.value_or(QString())), afterCopy);
    // The file's entry (its school name set), then the copy's.
    if (target == "own") {
        // Checked only on the emptied database, which the superuser can read with administer.
        QCOMPARE(TestDb::administer(address, {"SELECT 序号, 操作, 关键字 FROM 操作记录 ORDER BY 序号"}),
                 (QList<QStringList>{{"1", "增加", "项目：学校名称"},
                                     {"2", "复制到服务器", "文件：" + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())}}));
        // Run from a terminal without a login: the entry names the system's user.
        const QString after = TestDb::administer(address, {"SELECT 修改后 FROM 操作记录 WHERE 序号 = 2"}).value(0).value(0);
        QVERIFY2(after.section('\n', 0, 0).size() > QString("操作系统用户：").size() && after.startsWith("操作系统用户："),
                 qPrintable(after));
        // The same database, moved: its identity came along, so each PC's witness still knows it.
        const db::OtherFile copied(file, db::OtherFile::ReadOnly);
        QCOMPARE(TestDb::administer(address, {"SELECT value FROM morvane_meta WHERE key = 'database_id'"}),
                 QList<QStringList>{{schema::identityOf(copied.database())}});
    }
}

void TestDbSettings::copyRefusesNonEmptyDatabase()
{
    SKIP_UNLESS_ON_SERVER();
    // Both files are written from the same writeFile content.
    const server::Address address = *TestDb::emptiedServerDatabase();
    const QString first = m_home->filePath("一.db");
    const QString second = m_home->filePath("二.db");
    writeFile(first);
    writeFile(second);
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const auto noPassword = [] { return std::optional<QString>(); };
    // The first copy goes into the empty database and succeeds.
    QCOMPARE(app::copyToServer(server::conninfo(address), first, outStream, errStream, noPassword), 0);
    const QStringList before = rowCounts(address);

    out.clear();
    // The second is refused with status 1 because the database now holds rows. Nothing is printed
    // on the output stream and the row counts stay as they were.
    QCOMPARE(app::copyToServer(server::conninfo(address), second, outStream, errStream, noPassword), 1);
    QCOMPARE(out, QString());
    QVERIFY(!err.isEmpty());
    QCOMPARE(rowCounts(address), before);
    // Neither file leaves a -wal or -shm file behind, not even after a refused copy.
    QCOMPARE(QDir(m_home->path()).entryList({"*.db-*"}, QDir::Files), QStringList());
}

void TestDbSettings::serverRefusalsSayWhy_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("slotsFull");
    QTest::addColumn<QString>("reason"); // how the message begins

    // Each reason is compared only up to its opening bracket, not the text after it.
    QTest::newRow("connection slots full") << ThrowAwayServer::Clerk << ThrowAwayServer::Database << true
                                           << "数据库服务器的连接数已满，请稍后再试。（";
    QTest::newRow("no such database") << ThrowAwayServer::Clerk << "nosuchdb" << false << "数据库服务器上没有这个数据库。（";
    QTest::newRow("role may not log in") << ThrowAwayServer::Retired << ThrowAwayServer::Database << false
                                         << "数据库服务器没有接受这个用户。（";
}

void TestDbSettings::serverRefusalsSayWhy()
{
    SKIP_UNLESS_THROWAWAY_SERVER();
    QFETCH(QString, user);
    QFETCH(QString, database);
    QFETCH(bool, slotsFull);
    QFETCH(QString, reason);
    const server::Address address = m_server->address(user, database);
    // The right password, saved: what the server says is about something else.
    const QString password = user == ThrowAwayServer::Retired ? ThrowAwayServer::RetiredPassword : ThrowAwayServer::ClerkPassword;
    // The exact line for this address, so start-up finds the password without asking.
    writePasswordFile({passwordLineFor(address) + password});
    if (slotsFull)
        m_server->fillSlots();

    // At start ...
    FakePrompter prompter;
    // At start the refusal is one critical message with the error title, and nothing stays open.
    QVERIFY(!app::openServerDatabase(address));
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY2(prompter.last().text.startsWith(reason), qPrintable(prompter.last().text));
    QCOMPARE(prompter.last().title, QString("错误"));
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);
    QVERIFY(!db::isOpen());

    // ... and when the connection is tried in the dialog, with the password typed.
    prompter.clear();
    Frm_DbSettings dialog;
    // The same address in the dialog, with the password typed and not kept; the message carries
    // the dialog's title and never the password.
    fill(dialog, true, {address.host, address.port, address.name, address.user}, password, false);
    press(&dialog, "cmdTest");
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY2(prompter.last().text.startsWith(reason), qPrintable(prompter.last().text));
    QCOMPARE(prompter.last().title, Title);
    QVERIFY(!prompter.last().text.contains(password));
}

void TestDbSettings::changedPasswordIsAskedForAndReplaced_data()
{
    QTest::addColumn<bool>("ownLine"); // the old password is in our line, else in a wider one
    QTest::addColumn<bool>("replace"); // the answer to the offer to save the new one

    QTest::newRow("own line, replaced") << true << true;
    QTest::newRow("own line, kept") << true << false;
    QTest::newRow("wider line, replaced") << false << true;
}

void TestDbSettings::changedPasswordIsAskedForAndReplaced()
{
    SKIP_UNLESS_THROWAWAY_SERVER();
    QFETCH(bool, ownLine);
    QFETCH(bool, replace);
    // The password was changed on the server since it was saved.
    const server::Address address = m_server->address();
    // The own line matches this address exactly; the wider one matches user clerk on any host,
    // port and database.
    const QString saved = ownLine ? passwordLineFor(address) + "old-pw" : "*:*:*:clerk:old-pw";
    // A comment and a line for another host, which must come through untouched.
    const QStringList before{"# the office's passwords", "db.other:5432:*:clerk:other-pw", saved};
    writePasswordFile(before);

    FakePrompter prompter;
    // The typed answer is the right password; the Yes/No answer decides whether the saved one is
    // replaced.
    prompter.scriptText({ThrowAwayServer::ClerkPassword});
    prompter.script({replace ? ui::Answer::Yes : ui::Answer::No});
    QVERIFY(app::openServerDatabase(address));
    const QList<ui::Prompt> asked{{server::describe(address) + Asked, ServerTitle, ui::Buttons::OkCancel, ui::Icon::None,
                                   ui::Answer::Ok, ui::Entry::Password}};
    // The offer to replace the saved password, with Yes as the default answer.
    const ui::Prompt offer{"本机 ~/.pgpass 文件中保存的密码没有被数据库服务器接受。\n是否用刚才输入的密码替换它？", ServerTitle,
                           ui::Buttons::YesNo, ui::Icon::Question, ui::Answer::Yes};
    QCOMPARE(prompter.shown(), asked + QList<ui::Prompt>{offer});
    QVERIFY(db::isOpen());
    db::close();

    // Replaced, our line comes before the wider one, which stays with every other line.
    const QString own = passwordLineFor(address) + ThrowAwayServer::ClerkPassword;
    // Not replaced: the file is unchanged. Replaced in our own line: that line keeps its place
    // with the new password. Replaced under a wider line: our line goes before the wider one,
    // which stays.
    const QStringList after = !replace ? before : ownLine ? QStringList{before[0], before[1], own}
                                                          : QStringList{before[0], before[1], own, saved};
    QCOMPARE(passwordLines(), after);
    // The next start asks again only when the new password was not saved (and is cancelled).
    prompter.clear();
    // A replaced password opens silently; otherwise the same prompt is shown again.
    QCOMPARE(app::openServerDatabase(address), replace);
    QCOMPARE(prompter.shown(), replace ? QList<ui::Prompt>() : asked);
}

void TestDbSettings::savedPasswordIsShownAndForgotten_data()
{
    QTest::addColumn<bool>("untick");
    QTest::newRow("box unticked") << true;
    QTest::newRow("box left ticked") << false;
}

void TestDbSettings::savedPasswordIsShownAndForgotten()
{
    SKIP_UNLESS_THROWAWAY_SERVER();
    QFETCH(bool, untick);
    const server::Address address = m_server->address();
    // The saved server choice makes the dialog load this address.
    QVERIFY(app::saveChoice({db::Engine::Server, db::defaultPath(), address}));
    const QStringList others{"# the office's passwords", "db.other:5432:*:clerk:other-pw", "", "*:*:other:*:pw"};
    // Our line sits second, between lines that must survive, a blank one among them.
    writePasswordFile(QStringList{others[0], passwordLineFor(address) + ThrowAwayServer::ClerkPassword} + others.mid(1));

    FakePrompter prompter;
    {
        // The dialog shows that a password is saved, never the password.
        Frm_DbSettings dialog;
        QVERIFY(control<QCheckBox>(dialog, "chkSavePassword")->isChecked());
        QCOMPARE(textOf(&dialog, "txtPassword"), QString());
        if (untick)
            press(&dialog, "chkSavePassword");
        // OK saves the choice with the box as left; destroying the dialog at the closing brace
        // leaves only files to check.
        press(&dialog, "cmdOK");
    }
    QCOMPARE(prompter.shown(), (QList<ui::Prompt>{{Saved, Title}}));
    // Unticked: just our line is removed, and every other line, the blank one included, stays in
    // place.
    if (untick)
        QCOMPARE(passwordLines(), others);
    else
        QCOMPARE(passwordLines().size(), others.size() + 1);
    // A fresh dialog reads the file again and ticks the box only when our line is still there.
    QCOMPARE(control<QCheckBox>(Frm_DbSettings(), "chkSavePassword")->isChecked(), !untick);

    // The next start asks for the password only when none is saved (and is cancelled).
    prompter.clear();
    // Without the saved line start-up prompts once; the prompt is cancelled and opening fails.
    QCOMPARE(app::openServerDatabase(address), !untick);
    QCOMPARE(prompter.shown().size(), untick ? 1 : 0);
}

void TestDbSettings::savedPasswordGoesBeforeAWiderLine()
{
    SKIP_UNLESS_THROWAWAY_SERVER();
    const server::Address address = m_server->address();
    // A wildcard line with a stale password comes first, then a comment.
    writePasswordFile({"*:*:*:clerk:old-pw", "# kept"});
    FakePrompter prompter;
    {
        Frm_DbSettings dialog;
        // The right password, typed and kept.
        fill(dialog, true, {address.host, address.port, address.name, address.user}, ThrowAwayServer::ClerkPassword, true);
        press(&dialog, "cmdOK");
    }
    // Our exact line goes before the wildcard line, and both other lines are kept.
    QCOMPARE(passwordLines(),
             (QStringList{passwordLineFor(address) + ThrowAwayServer::ClerkPassword, "*:*:*:clerk:old-pw", "# kept"}));
    // libpq takes the first line that matches: the next start connects without asking.
    prompter.clear();
    QVERIFY(app::openServerDatabase(address));
    QVERIFY(prompter.shown().isEmpty());
}

void TestDbSettings::serverCommandsWithoutTheModule_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("before"); // what the message says before the module's

    // Only the save row puts text before the module's message.
    QTest::newRow("test the connection") << "test" << "";
    QTest::newRow("save a password") << "save" << "密码没有保存：";
    QTest::newRow("start on the saved server") << "saved" << "";
    QTest::newRow("start with --server") << "option" << "";
    QTest::newRow("copy to a server") << "copy" << "";
}

// The program starts without its server module; each command that reaches a server says it
// is missing, and nothing is opened or saved.
void TestDbSettings::serverCommandsWithoutTheModule()
{
    QFETCH(QString, command);
    QFETCH(QString, before);

    const server::Address address{"/nonexistent/folder", "5432", "morvane", "clerk", ""};
    FakePrompter prompter;
    // Held for the whole test; folder() gives the folder in which the message says the file is
    // missing.
    const ModuleMissing missing("libmorvane_postgres.so");
    // The expected message: the row's prefix, then the missing file's full path.
    const QString told = before + QString("找不到连接数据库服务器所需的文件 %1，请重新安装 Morvane。")
                                      .arg(QDir(missing.folder()).filePath("libmorvane_postgres.so"));
    if (command == "test" || command == "save") {
        Frm_DbSettings dialog;
        // The password is typed and kept, so saving would write a password file if a server could
        // be reached.
        fill(dialog, true, {address.host, address.port, address.name, address.user}, "Clerk-pw-1", true);
        press(&dialog, command == "test" ? "cmdTest" : "cmdOK");
    } else if (command == "saved" || command == "option") {
        if (command == "saved")
            QVERIFY(app::saveChoice({db::Engine::Server, {}, address}));
        // The option row passes the same address as a conninfo string.
        QVERIFY(!app::openStartDatabase(std::nullopt, command == "option" ? std::optional(server::conninfo(address))
                                                                          : std::nullopt));
        QVERIFY(!db::isOpen());
    } else {
        const QString file = m_home->filePath("信息.db");
        writeFile(file);
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // The copy reports through its error stream, not through a prompt, and exits with status
        // 1.
        QCOMPARE(app::copyToServer(server::conninfo(address), file, outStream, errStream, [] { return std::nullopt; }), 1);
        QCOMPARE(out, QString());
        QCOMPARE(err, told + "\n");
        return;
    }
    // Every other command shows exactly this one critical message, and no password is written.
    QCOMPARE(prompter.texts(), QStringList{told});
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);
    QVERIFY(!QFile::exists(passwordFile()));
}

QTEST_MAIN(TestDbSettings)
#include "tst_dbsettings.moc"
