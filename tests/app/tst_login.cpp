/*
 * Drives the login window and the main window through AppFlow against a TestDb fixture, while
 * FakePrompter records every message box and answers from a script. The tests check the
 * three-failure limit, the message and focus each failure gets, and how attempts land in the 操作记录
 * trail without passwords. They also cover rehashing of old passwords, role-dependent commands,
 * and logins when the trail cannot be written, is locked by another connection, or was altered.
 * Most tests use LoginRun. Tests that need a fresh AppFlow for each login create one inside the
 * test but keep the same fixture and prompter, so the database and scripted answers carry across
 * logins. After each flow, login::current() shows whom the data layer treats as logged in.
 */
#include "app/appflow.h"
#include "app/frm_login.h"
#include "app/frm_main.h"
#include "records/backup.h"
#include "records/login.h"
#include "records/password.h"
#include "engine/schema.h"
#include "engine/sql.h"
#include "records/witness.h"
#include "support/fakeprompter.h"
#include "support/login.h"
#include "support/screendriver.h"
#include "support/testdb.h"
#include "ui/recordgrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <future>
#include <thread>

#include <sodium.h>

namespace {

// Seeds one account per role: admin/secret as 管理员, and clerk and guest, both with password pw, as
// 用户 and 访客. The role strings must match the login combo's text exactly.
void addStandardAccounts(TestDb &fixture)
{
    fixture.addAccount("admin", "secret", "管理员");
    fixture.addAccount("clerk", "pw", "用户");
    fixture.addAccount("guest", "pw", "访客");
}

// Three accounts in a fresh file, the login window on show, prompts answered by script.
struct LoginRun
{
    // Declared before flow, so the database and prompter exist when AppFlow is constructed and are
    // destroyed after it, since members are destroyed in reverse order.
    TestDb fixture;
    FakePrompter prompter;
    AppFlow flow;

    LoginRun()
    {
        addStandardAccounts(fixture);
        flow.showLogin();
    }
    // Types one attempt into whatever login window the flow holds now, then returns the main
    // window the flow holds afterwards. The tests treat a null result as "did not get in".
    Frm_Main *logIn(const Attempt &a)
    {
        attempt(flow.loginWindow(), a);
        return flow.mainWindow();
    }
};

} // namespace

// Lets Attempt and lists of it travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Attempt)
Q_DECLARE_METATYPE(QList<Attempt>)

class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void attempts_data();
    void attempts();
    void attemptsAreRecordedWithoutPasswords();
    void failureLeavesFocusAndBoxes_data();
    void failureLeavesFocusAndBoxes();
    void enterInNameMovesToPassword();
    void leaveAnsweredNoKeepsCounter();
    void clearTextPasswordIsReplacedByItsHash_data();
    void clearTextPasswordIsReplacedByItsHash();
    void commandsFollowTheRoleAcrossRelogin();
    void queryScreensHandTheAdminFlagOn_data();
    void queryScreensHandTheAdminFlagOn();
    void disabledShortcutsDoNothing();
    void exitAndReloginAnsweredNoChangeNothing();
    void loginIsRefusedWhenItsEntryCannotBeWritten();
    void loginWaitsForABusyTrail();
    void tamperedTrailIsToldAtTheNextAdministratorLogin();
};

// Each row lists the attempts typed in order, the warnings expected in order, and the role that
// ends up logged in (empty for none). Rows with three failures then the right credentials expect
// no login: the fourth press closes the window instead of checking.
void TestLogin::attempts_data()
{
    QTest::addColumn<QList<Attempt>>("tries");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("loggedInAs"); // empty: nobody logged in

    // The correct credentials, used as the fourth press that must not log in after three failures.
    const Attempt good{"admin", "secret", "管理员"};
    QTest::newRow("three failures of any kind, then the right one ends the program")
        << QList<Attempt>{{"", "", ""}, {"nobody", "x", "管理员"}, {"admin", "wrong", "管理员"}, good}
        << QStringList{"没有输入用户名,请输入!", "没有这个用户,请重新输入用户名!", "密码不正确,请重新输入!"} << QString();
    // A name made only of blanks gets the same message as an empty one, even with the right
    // password and role.
    QTest::newRow("blank name counts as a failure")
        << QList<Attempt>{{"   ", "secret", "管理员"}, {"   ", "", ""}, {"   ", "", ""}, good}
        << QStringList{"没有输入用户名,请输入!", "没有输入用户名,请输入!", "没有输入用户名,请输入!"} << QString();
    // Only two failures are spent, so the right credentials on the third press log in. The second
    // attempt shows the role is checked after the password.
    QTest::newRow("two failures, then success")
        << QList<Attempt>{{"admin", "x", "管理员"}, {"admin", "secret", "用户"}, good}
        << QStringList{"密码不正确,请重新输入!", "身份不正确,请重新选择!"} << QString("管理员");
    // Naming the wrong role first would tell a stranger which role the account has.
    QTest::newRow("wrong password and wrong role: the password is named, three times end it")
        << QList<Attempt>{{"clerk", "guess", "管理员"}, {"clerk", "guess", "管理员"}, {"clerk", "guess", "管理员"},
                          {"clerk", "pw", "用户"}}
        << QStringList(3, "密码不正确,请重新输入!") << QString();
    // Blanks count toward emptiness but are kept when the name is looked up, so " admin" is not
    // found.
    QTest::newRow("name with a leading blank is not trimmed")
        << QList<Attempt>{{" admin", "secret", "管理员"}} << QStringList{"没有这个用户,请重新输入用户名!"} << QString();
    // The test expects blanks around a right password to still log in.
    QTest::newRow("password with blanks around it is accepted")
        << QList<Attempt>{{"admin", "  secret ", "管理员"}} << QStringList{} << QString("管理员");
    QTest::newRow("role with a trailing blank is refused")
        << QList<Attempt>{{"admin", "secret", "管理员 "}} << QStringList{"身份不正确,请重新选择!"} << QString();
    QTest::newRow("password compared case-sensitively")
        << QList<Attempt>{{"admin", "SECRET", "管理员"}} << QStringList{"密码不正确,请重新输入!"} << QString();
    QTest::newRow("ordinary user") << QList<Attempt>{{"clerk", "pw", "用户"}} << QStringList{} << QString("用户");
    QTest::newRow("another role typed exactly") << QList<Attempt>{{"guest", "pw", "访客"}} << QStringList{}
                                                << QString("访客");
    // Quotes and comment markers only fail to match an account; the message is the ordinary
    // unknown-user one.
    QTest::newRow("quotes and SQL in the name only fail")
        << QList<Attempt>{{"x' OR '1'='1", "secret", "管理员"}, {"admin'--", "secret", "管理员"}}
        << QStringList{"没有这个用户,请重新输入用户名!", "没有这个用户,请重新输入用户名!"} << QString();
}

// Replays a row's attempts on one login window. The window is held by QPointer because it may be
// deleted once it closes, and the spy counts loggedIn emissions.
void TestLogin::attempts()
{
    QFETCH(QList<Attempt>, tries);
    QFETCH(QStringList, messages);
    QFETCH(QString, loggedInAs);

    LoginRun run;
    const FakePrompter &prompter = run.prompter;
    const AppFlow &flow = run.flow;
    QPointer<Frm_Login> login = flow.loginWindow();
    QSignalSpy logins(login.data(), &Frm_Login::loggedIn);

    for (const Attempt &a : tries) {
        // Checked before every press, so a window that closed early fails with a message rather
        // than a null dereference.
        QVERIFY2(login && login->isVisible(), "the login window closed too early");
        attempt(login, a);
    }
    QCOMPARE(prompter.texts(), messages);
    // Every failure message is a warning titled 警告, with an exclamation icon and only an OK
    // button.
    for (const ui::Prompt &shown : prompter.shown()) {
        QCOMPARE(shown.title, QString("警告"));
        QCOMPARE(shown.icon, ui::Icon::Exclamation);
        QCOMPARE(shown.buttons, ui::Buttons::Ok);
    }
    // No login: no signal, no main window, and no current login for the data layer.
    if (loggedInAs.isEmpty()) {
        QCOMPARE(logins.size(), 0);
        QVERIFY(!flow.mainWindow());
        // After three failures the fourth press closed the window: nothing is left open.
        if (messages.size() == 3)
            QVERIFY(!login || !login->isVisible());
        QVERIFY(!login::current());
    } else {
        QCOMPARE(logins.size(), 1);
        // The signal's first argument carries the Login. It must pair the last typed name with the
        // expected role.
        const Login who = logins.at(0).at(0).value<Login>();
        QCOMPARE(who, (Login{tries.last().name, loggedInAs}));
        QVERIFY(!login || !login->isVisible());
        QVERIFY(flow.mainWindow() && flow.mainWindow()->isVisible());
        // The data layer reads who works.
        QVERIFY(login::current());
        QCOMPARE(*login::current(), who);
        // The admin flag is 1 only for 管理员; 用户 and 访客 both give 0.
        QCOMPARE(login::current()->adminFlag(), qint16(loggedInAs == "管理员" ? 1 : 0));
    }
}

// Two failures and a success must leave three trail rows in order. Each row has the typed name,
// the chosen role, and the failure reason in 修改后, and no row anywhere contains a typed password.
void TestLogin::attemptsAreRecordedWithoutPasswords()
{
    LoginRun run;
    for (const Attempt &a : QList<Attempt>{{"nobody", "x1", "管理员"}, {"admin", "wrong", "用户"}, {"admin", "secret", "管理员"}})
        attempt(run.flow.loginWindow(), a);
    QVERIFY(run.flow.mainWindow());
    // Under the name typed and the role chosen, with why it failed; never a password.
    QCOMPARE(run.fixture.rows("SELECT 用户名, 身份, 操作, 表名, 关键字, 修改后 FROM 操作记录 WHERE 操作 <> '数据备份' ORDER BY 序号"),
             (QList<QStringList>{{"nobody", "管理员", "登录失败", "用户资料", "用户名：nobody", "没有这个用户"},
                                 {"admin", "用户", "登录失败", "用户资料", "用户名：admin", "密码不正确"},
                                 {"admin", "管理员", "登录", "用户资料", "用户名：admin", ""}}));
    // The day's automatic copy, taken after the administrator's login, is in the trail as one by
    // hand is (a server's copies go to this PC's folder, which may hold today's already).
    if (!TestDb::onServer()) {
        // The file engine takes one automatic copy on the administrator's login. Its entry is
        // numbered 4, right after the three login entries.
        const QList<QStringList> copies = run.fixture.rows("SELECT 用户名, 序号, 关键字, 修改后 FROM 操作记录 WHERE 操作 = '数据备份'");
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.at(0).mid(0, 2), (QStringList{"admin", "4"}));
        QVERIFY2(copies.at(0).at(2).startsWith("文件：" + QDir::toNativeSeparators(backup::folder())), qPrintable(copies.at(0).at(2)));
        QCOMPARE(copies.at(0).at(3), QString("每天的自动备份"));
    }
    // Joins every column of every row, so a password hidden in any field is caught.
    for (const QStringList &row : run.fixture.rows("SELECT * FROM 操作记录")) {
        const QString all = row.join('|');
        QVERIFY(!all.contains("x1") && !all.contains("wrong") && !all.contains("secret"));
    }
}

// For each failure, the box that gets focus and what the name and password boxes hold afterward.
// An unknown user clears both boxes, an empty name keeps its blanks but clears the password, and a
// wrong password or role keeps both. The role is always kept.
void TestLogin::failureLeavesFocusAndBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("nameAfter");
    QTest::addColumn<QString>("passAfter");

    QTest::newRow("empty name") << "  " << "pw" << "用户" << "Text1" << "  " << "";
    QTest::newRow("no such user") << "nobody" << "pw" << "用户" << "Text1" << "" << "";
    QTest::newRow("wrong password") << "clerk" << "bad" << "用户" << "Text2" << "clerk" << "bad";
    QTest::newRow("wrong role") << "clerk" << "pw" << "管理员" << "Combo1" << "clerk" << "pw";
}

void TestLogin::failureLeavesFocusAndBoxes()
{
    QFETCH(QString, name);
    QFETCH(QString, pass);
    QFETCH(QString, role);
    QFETCH(QString, focus);
    QFETCH(QString, nameAfter);
    QFETCH(QString, passAfter);

    // Builds Frm_Login directly, without AppFlow, and waits until it is active so focus checks
    // reflect real focus.
    TestDb fixture;
    addStandardAccounts(fixture);
    FakePrompter prompter;
    Frm_Login login;
    login.show();
    QVERIFY(QTest::qWaitForWindowActive(&login));
    attempt(&login, {name, pass, role});

    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(login.findChild<QLineEdit *>("Text1")->text(), nameAfter);
    QCOMPARE(login.findChild<QLineEdit *>("Text2")->text(), passAfter);
    QCOMPARE(login.findChild<QComboBox *>("Combo1")->currentText(), role);
    QVERIFY(login.focusWidget());
    // The focused widget may be an unnamed child of a named box, so its parent's name is compared
    // in that case.
    QCOMPARE(login.focusWidget()->objectName().isEmpty() ? login.focusWidget()->parentWidget()->objectName()
                                                          : login.focusWidget()->objectName(),
             focus);
}

void TestLogin::enterInNameMovesToPassword()
{
    TestDb fixture;
    FakePrompter prompter;
    Frm_Login login;
    login.show();
    QVERIFY(QTest::qWaitForWindowActive(&login));
    auto *name = login.findChild<QLineEdit *>("Text1");
    // The name box holds focus as soon as the window is shown.
    QVERIFY(name->hasFocus());
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(login.findChild<QLineEdit *>("Text2")->hasFocus());
    // Enter in the password box presses no button.
    QTest::keyClick(login.findChild<QLineEdit *>("Text2"), Qt::Key_Return);
    QVERIFY(prompter.shown().isEmpty());
    QVERIFY(login.isVisible());

    // The first two entries are the administrator and user roles, and no role is preselected.
    const QStringList items = {login.findChild<QComboBox *>("Combo1")->itemText(0),
                               login.findChild<QComboBox *>("Combo1")->itemText(1)};
    QCOMPARE(items, (QStringList{"管理员", "用户"}));
    QCOMPARE(login.findChild<QComboBox *>("Combo1")->currentText(), QString());
    QCOMPARE(login.windowTitle(), QString("登录"));
}

// Three failures, then 退出 (Command2) answered No. The window stays, both boxes are cleared, and
// the role is kept. The failure count is not reset, so the next press ends the program even with
// correct credentials.
void TestLogin::leaveAnsweredNoKeepsCounter()
{
    LoginRun run;
    FakePrompter &prompter = run.prompter;
    const AppFlow &flow = run.flow;
    QPointer<Frm_Login> login = flow.loginWindow();
    for (int i = 0; i < 3; ++i)
        attempt(login, {"admin", "wrong", "管理员"});

    login->findChild<QLineEdit *>("Text1")->setText("admin");
    login->findChild<QLineEdit *>("Text2")->setText("secret");
    prompter.script({ui::Answer::No});
    QTest::mouseClick(login->findChild<QPushButton *>("Command2"), Qt::LeftButton);
    // The prompt's fields are text, title, buttons, icon and default button. Leaving asks with Yes
    // as default and no icon.
    QCOMPARE(prompter.last(), (ui::Prompt{"确定要退出系统吗？", "请问", ui::Buttons::YesNo, ui::Icon::None, ui::Answer::Yes}));
    QVERIFY(login->isVisible());
    QCOMPARE(login->findChild<QLineEdit *>("Text1")->text(), QString());
    QCOMPARE(login->findChild<QLineEdit *>("Text2")->text(), QString());
    QCOMPARE(login->findChild<QComboBox *>("Combo1")->currentText(), QString("管理员"));

    // The counter survived: the next press ends the program whatever was typed.
    attempt(login, {"admin", "secret", "管理员"});
    QVERIFY(!flow.mainWindow());
    QVERIFY(!login || !login->isVisible());

    // Yes closes the window.
    AppFlow second;
    second.showLogin();
    QPointer<Frm_Login> again = second.loginWindow();
    prompter.script({ui::Answer::Yes});
    QTest::mouseClick(again->findChild<QPushButton *>("Command2"), Qt::LeftButton);
    QVERIFY(!again || !again->isVisible());
}

void TestLogin::clearTextPasswordIsReplacedByItsHash_data()
{
    // weakHash stores a libsodium hash made at minimum cost. Otherwise the stored password is the
    // clear text.
    QTest::addColumn<bool>("weakHash"); // else clear text from an older file
    QTest::addColumn<bool>("readOnlyFirst");

    QTest::newRow("clear text") << false << false;
    QTest::newRow("weak hash") << true << false;
    // A file that cannot take the login's entry refuses the login, saying why; the password is
    // hashed at the next login that is recorded.
    QTest::newRow("clear text, read-only file") << false << true;
    QTest::newRow("weak hash, read-only file") << true << true;
}

void TestLogin::clearTextPasswordIsReplacedByItsHash()
{
    QFETCH(bool, weakHash);
    QFETCH(bool, readOnlyFirst);
    TestDb fixture;
    QString old = QStringLiteral("plain");
    if (weakHash) {
        char weak[crypto_pwhash_STRBYTES];
        // The 5 is the length of "plain". The minimum limits give a hash that matches "plain" but
        // is cheaper than the one the login must write.
        QCOMPARE(crypto_pwhash_str(weak, "plain", 5, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0);
        old = QString::fromLatin1(weak);
    }
    fixture.insert(schema::Users, {{"用户名", "old"}, {"密码", old}, {"身份", "管理员"}});
    FakePrompter prompter;
    // Two logins on the same file. In read-only rows the first is refused and must leave the
    // stored value as it was; the second, writable, must rehash. In other rows the second login
    // checks the rehash happened only once.
    for (int round = 0; round < 2; ++round) {
        const bool readOnly = readOnlyFirst && round == 0;
        TestDb::setReadOnly(readOnly);
        AppFlow flow;
        flow.showLogin();
        attempt(flow.loginWindow(), {"old", "plain", "管理员"});
        // value(0).value(0) yields an empty string rather than failing when the table has no row.
        const QString stored = fixture.rows("SELECT 密码 FROM 用户资料").value(0).value(0);
        if (readOnly) {
            QVERIFY(!flow.mainWindow());
            QCOMPARE(prompter.shown().size(), 1);
            QVERIFY2(prompter.texts().value(0).startsWith("登录没有完成：这次登录无法记入操作记录。"),
                     qPrintable(prompter.texts().join('|')));
            QCOMPARE(stored, old);
            // Cleared so the writable round's "no prompts" check sees only its own prompts.
            prompter.clear();
            continue;
        }
        QVERIFY2(flow.mainWindow(), qPrintable(prompter.texts().join('|')));
        QVERIFY2(prompter.shown().isEmpty(), qPrintable(prompter.texts().join('|')));
        QVERIFY(stored != old);
        QVERIFY(password::isHash(stored));
        QVERIFY(!password::needsRehash(stored));
        QVERIFY(password::matches(stored, "plain"));
        // Recorded as the password's storage made new, under the login whose password it is,
        // before that login's own entry; never as a change of password by its owner.
        // Once: the login after it finds a hash.
        QCOMPARE(fixture.rows("SELECT 用户名, 身份, 操作, 修改后 FROM 操作记录 WHERE 操作 <> '数据备份' ORDER BY 序号").mid(0, 2),
                 (QList<QStringList>{{"old", "管理员", "密码加密保存",
                                      weakHash ? "密码按现在的加密强度重新加密保存" : "旧文件中以明文保存的密码改为加密保存"},
                                     {"old", "管理员", "登录", ""}}));
        QCOMPARE(fixture.rows("SELECT count(*) FROM 操作记录 WHERE 操作 = '密码加密保存'"), QList<QStringList>{{"1"}});
    }
}

// A clerk sees exactly the non-administrator commands enabled. Relogin answered Yes closes the
// main window and clears the current login, and an administrator logging in again sees every
// command enabled.
void TestLogin::commandsFollowTheRoleAcrossRelogin()
{
    LoginRun run;
    QPointer<Frm_Main> main = run.logIn({"clerk", "pw", "用户"});
    QVERIFY(main);
    QCOMPARE(*login::current(), (Login{"clerk", "用户"}));
    QCOMPARE(login::current()->adminFlag(), qint16(0));

    QStringList everyCommand;
    for (QAction *action : main->findChildren<QAction *>()) {
        // A command is a Mun_ action that is neither a separator nor a submenu holder. Of the 34,
        // 24 are administrator-only, leaving 10 that a clerk may use.
        if (action->objectName().startsWith("Mun_") && !action->isSeparator() && !action->menu())
            everyCommand << action->objectName();
    }
    QCOMPARE(everyCommand.size(), 34);
    QCOMPARE(Frm_Main::AdminCommands.size(), 24);
    for (const QString &name : everyCommand)
        QVERIFY2(main->command(name)->isEnabled() == !Frm_Main::AdminCommands.contains(name), qPrintable(name));

    run.prompter.script({ui::Answer::Yes});
    main->command("Mun_UpLogin")->trigger();
    // The relogin question carries a question icon and defaults to No.
    QCOMPARE(run.prompter.last(), (ui::Prompt{"若重新登录，所有窗体都将关闭！是否重新登录？", "重新登录", ui::Buttons::YesNo,
                                          ui::Icon::Question, ui::Answer::No}));
    QVERIFY(!main || !main->isVisible());
    QVERIFY(run.flow.loginWindow() && run.flow.loginWindow()->isVisible());
    QVERIFY(!login::current());

    main = run.logIn({"admin", "secret", "管理员"});
    QVERIFY(main && main->isVisible());
    QCOMPARE(*login::current(), (Login{"admin", "管理员"}));
    QCOMPARE(login::current()->adminFlag(), qint16(1));
    for (const QString &name : everyCommand)
        QVERIFY2(main->command(name)->isEnabled(), qPrintable(name));
}

void TestLogin::queryScreensHandTheAdminFlagOn_data()
{
    QTest::addColumn<Attempt>("who");
    // The message the update screen's 修改 button gives, depending on the role the flag carries.
    QTest::addColumn<QString>("told"); // when "修改" is pressed on the modification screen

    QTest::newRow("ordinary user") << Attempt{"clerk", "pw", "用户"} << "对不起，您没有这个权限！";
    QTest::newRow("administrator") << Attempt{"admin", "secret", "管理员"} << "您确定要修改吗？";
}

void TestLogin::queryScreensHandTheAdminFlagOn()
{
    QFETCH(Attempt, who);
    QFETCH(QString, told);
    LoginRun run;
    // One class row, so the query finds a row that the update screen can select.
    run.fixture.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}, {"人数", "45"}, {"辅导员", "王老师"}});
    // Every confirmation to modify is answered No, so the data stays unchanged and the screens
    // keep going.
    run.prompter.answerAlways("您确定要修改吗？", ui::Answer::No);
    QPointer<Frm_Main> main = run.logIn(who);
    QVERIFY(main);

    // From the menu: query, modify, "返回", query and modify again, then "退出".
    QStringList opened;
    // The modal screen already dealt with. QPointer becomes null when that screen is deleted, so a
    // new screen at the same address is still handled.
    QPointer<QWidget> handled;
    // trigger() does not return until the modal screens close, because they run their own event
    // loop. A 10 ms timer acts on them from inside that loop.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget *screen = QApplication::activeModalWidget();
        if (!screen || screen == handled)
            return;
        handled = screen;
        opened << screen->objectName();
        // Traced by count: the search screens are the first, third and fifth opened. At the fifth
        // the list already has 5 entries, more than 3, so it presses Command3 to leave. The third
        // has exactly 3, so it searches again.
        if (screen->objectName() == "Frm_FindClass" && opened.size() > 3) {
            press(screen, "Command3");
        } else if (screen->objectName() == "Frm_FindClass") {
            typeInto(screen, {"Combo1", "Combo2", "Text1"}, {"年级", "=", "2004"});
            press(screen, "Command1");
        } else {
            // On the update screen: select the first row, press Command1 to ask for the
            // modification, then Command3 to return to searching.
            clickRow(gridOf(screen), 0);
            press(screen, "Command1");
            press(screen, "Command3");
        }
    });
    poll.start(10);
    main->command("Mun_FindClass")->trigger();
    poll.stop();

    QCOMPARE(opened, QStringList({"Frm_FindClass", "Frm_UpdateClass", "Frm_FindClass", "Frm_UpdateClass",
                                  "Frm_FindClass"}));
    // One message for each 修改 press, with the same text both times.
    QCOMPARE(run.prompter.texts(), QStringList({told, told}));
}

void TestLogin::disabledShortcutsDoNothing()
{
    LoginRun run;
    Frm_Main *main = run.logIn({"clerk", "pw", "用户"});
    // The main window must be active for the Ctrl shortcuts to reach its actions.
    QVERIFY(QTest::qWaitForWindowActive(main));
    QSignalSpy addUser(main->command("Mun_AddUser"), &QAction::triggered);
    QSignalSpy delUser(main->command("Mun_DelUser"), &QAction::triggered);
    QTest::keyClick(main, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(main, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(addUser.size(), 0);
    QCOMPARE(delUser.size(), 0);

    // Ctrl+Q still reaches "退出系统(&X)".
    run.prompter.script({ui::Answer::No});
    QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(run.prompter.texts(), QStringList{"确定要退出系统吗？"});
}

void TestLogin::exitAndReloginAnsweredNoChangeNothing()
{
    LoginRun run;
    QPointer<Frm_Main> main = run.logIn({"clerk", "pw", "用户"});

    // Two No answers queued, one for the exit question and one for the relogin question.
    run.prompter.script({ui::Answer::No, ui::Answer::No});
    main->command("Mun_Exit")->trigger();
    QCOMPARE(run.prompter.last(), (ui::Prompt{"确定要退出系统吗？", "提示！", ui::Buttons::YesNo, ui::Icon::None, ui::Answer::Yes}));
    main->command("Mun_UpLogin")->trigger();
    QVERIFY(main && main->isVisible());
    QVERIFY(!main->command("Mun_AddClass")->isEnabled());
    QVERIFY(main->command("Mun_FindClass")->isEnabled());
    // The same main window stays, with the clerk's enabled states unchanged.
    QCOMPARE(run.flow.mainWindow(), main.data());

    run.prompter.script({ui::Answer::Yes});
    main->command("Mun_Exit")->trigger();
    QVERIFY(!main || !main->isVisible());
}

void TestLogin::loginIsRefusedWhenItsEntryCannotBeWritten()
{
    LoginRun run;
    // From here every insert into the trail fails.
    TestDb::refuseInserts(schema::AuditLog);
    // A failed login is refused as ever; the clerk hears that it is not in the trail.
    QVERIFY(!run.logIn({"admin", "wrong", "管理员"}));
    QCOMPARE(run.prompter.texts().size(), 1);
    QVERIFY2(run.prompter.texts().at(0).startsWith("密码不正确,请重新输入!\n\n这次登录失败没能记入操作记录："),
             qPrintable(run.prompter.texts().at(0)));
    // A login that cannot be recorded does not happen.
    run.prompter.clear();
    // The right credentials are refused with a critical message, and the login window stays. The
    // trail holds 0 rows, so the failed attempt's entry was not written either.
    QVERIFY(!run.logIn({"admin", "secret", "管理员"}));
    QCOMPARE(run.prompter.shown().size(), 1);
    QCOMPARE(run.prompter.shown().at(0).icon, ui::Icon::Critical);
    QVERIFY2(run.prompter.texts().at(0).startsWith("登录没有完成：这次登录无法记入操作记录。\n"), qPrintable(run.prompter.texts().at(0)));
    QVERIFY(run.flow.loginWindow()->isVisible());
    QCOMPARE(run.fixture.count(schema::AuditLog), 0);
}

void TestLogin::loginWaitsForABusyTrail()
{
    LoginRun run;
    // Another clerk's long import holds the trail for longer than any other write waits.
    std::promise<void> holding;
    // A separate thread takes a write lock on its own connection: BEGIN IMMEDIATE on a file, a
    // table lock on a server. It signals, then holds the lock for 1.5 times db::WaitForOthersMs
    // (3000 ms if that is 2000) before committing.
    std::thread importer([&run, &holding] {
        {
            QSqlDatabase other = run.fixture.otherConnection("importer");
            QSqlQuery query(other);
            query.exec(TestDb::onServer() ? "BEGIN; LOCK TABLE morvane_trail_lock IN SHARE ROW EXCLUSIVE MODE" : "BEGIN IMMEDIATE");
            holding.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(3 * db::WaitForOthersMs / 2));
            query.exec("COMMIT");
            other.close();
        }
        // The connection is removed only after the QSqlDatabase and QSqlQuery objects have left
        // scope, so it is no longer in use.
        QSqlDatabase::removeDatabase("importer");
    });
    // Blocks until the lock is held, so both attempts run against a busy trail.
    holding.get_future().wait();
    QVERIFY(!run.logIn({"clerk", "wrong", "用户"}));
    QPointer<Frm_Main> main = run.logIn({"clerk", "pw", "用户"});
    importer.join();
    QVERIFY2(main, qPrintable(run.prompter.texts().join('|')));
    // Both attempts were recorded in order despite the lock, and only the wrong password produced
    // a message.
    QCOMPARE(run.prompter.texts(), QStringList{"密码不正确,请重新输入!"});
    QCOMPARE(run.fixture.rows("SELECT 用户名, 操作 FROM 操作记录 ORDER BY 序号"),
             (QList<QStringList>{{"clerk", "登录失败"}, {"clerk", "登录"}}));
    QVERIFY(!run.flow.loginWindow() || !run.flow.loginWindow()->isVisible());
}

void TestLogin::tamperedTrailIsToldAtTheNextAdministratorLogin()
{
    LoginRun run;
    // Three administrator logins, each in its own flow, build up the trail and its witness.
    for (int i = 0; i < 3; ++i) {
        AppFlow flow;
        flow.showLogin();
        attempt(flow.loginWindow(), {"admin", "secret", "管理员"});
        QVERIFY(flow.mainWindow());
    }
    // The first witness of a new database was kept without a word.
    QVERIFY2(run.prompter.shown().isEmpty(), qPrintable(run.prompter.texts().join('|')));
    // Stores the witness of the trail as it is, then closes the program's connection before
    // another connection edits the file.
    witness::update();
    db::close();
    {
        QSqlDatabase other = run.fixture.otherConnection("sqlite3");
        QSqlQuery query(other);
        if (TestDb::onServer())
            QVERIFY(query.exec("ALTER TABLE 操作记录 DISABLE TRIGGER USER"));
        // Leaves only entry 1, so later entries look deleted.
        QVERIFY(query.exec("DELETE FROM 操作记录 WHERE 序号 > 1"));
        other.close();
    }
    QSqlDatabase::removeDatabase("sqlite3");
    run.fixture.reopen();
    const QString told = "操作记录第 1 号以后的记录已被删除：本机在 ";

    // A clerk's login is recorded; the witness stays for an administrator to hear of.
    const auto logIn = [](const Attempt &a) {
        AppFlow flow;
        flow.showLogin();
        attempt(flow.loginWindow(), a);
        QVERIFY(flow.mainWindow());
    };
    logIn({"clerk", "pw", "用户"});
    QVERIFY(run.prompter.shown().isEmpty());
    // The administrator is told what is missing and asked; "否" keeps the witness.
    run.prompter.script({ui::Answer::No});
    logIn({"admin", "secret", "管理员"});
    // Two prompts: the warning about deleted entries, then the question whether to accept the
    // trail as it is now.
    QCOMPARE(run.prompter.shown().size(), 2);
    QVERIFY2(run.prompter.texts().at(0).startsWith(told), qPrintable(run.prompter.texts().at(0)));
    QCOMPARE(run.prompter.shown().at(0).icon, ui::Icon::Exclamation);
    QVERIFY(run.prompter.texts().at(1).startsWith("是否以现在的操作记录为准？"));
    QCOMPARE(run.prompter.shown().at(1).defaultButton, ui::Answer::No);
    // Told again at the next, until an administrator accepts the trail as it is. The entry kept
    // is the last of before (how many entries a login makes differs by engine: a file's first
    // administrator login of the day also leaves its daily copy's entry); entries added since
    // took its number.
    const qint64 kept = witness::compare().witnessed.number;
    // The witness still names an entry number above 1 from before the deletion.
    QVERIFY(kept > 1);
    run.prompter.clear();
    run.prompter.script({ui::Answer::Yes});
    logIn({"admin", "secret", "管理员"});
    QCOMPARE(run.prompter.shown().size(), 2);
    // New logins have reused the deleted numbers, so the second warning says entries at or before
    // the kept number were rewritten.
    QVERIFY2(run.prompter.texts().at(0).contains(QString("操作记录第 %1 号或它以前的记录已被改写").arg(kept)),
             qPrintable(run.prompter.texts().at(0)));
    const QList<QStringList> accepted = run.fixture.rows("SELECT 用户名, 操作 FROM 操作记录 ORDER BY 序号 DESC LIMIT 1");
    // Accepting writes a 确认操作记录 entry under the administrator as the newest row.
    QCOMPARE(accepted, (QList<QStringList>{{"admin", "确认操作记录"}}));
    run.prompter.clear();
    logIn({"admin", "secret", "管理员"});
    QVERIFY2(run.prompter.shown().isEmpty(), qPrintable(run.prompter.texts().join('|')));
    // After acceptance the witness holds, and the next administrator login is silent.
    QCOMPARE(witness::compare().kind, witness::Finding::Holds);
}

// Creates the application object and runs every private slot. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
#include "engine/database.h"
