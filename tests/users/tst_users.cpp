/*
 * Qt Test cases for the account screens (adding a user, changing a password, deleting and browsing
 * users) and for the menu commands that open them. Each case builds a fresh TestDb and a
 * FakePrompter, drives the controls by object name through the screen-driver helpers, and then
 * checks the prompts shown, the focus, the stored rows and the shared user data source
 * users::userSource(). That data source and the browse screen outlive the screens that use them.
 * For that reason cleanup() discards the browse screen after every case, and several cases check
 * what an earlier screen left in the source.
 */
#include "app/appflow.h"
#include "app/frm_login.h"
#include "app/screens.h"
#include "records/accounts.h"
#include "engine/database.h"
#include "records/password.h"
#include "engine/schema.h"
#include "support/fakeprompter.h"
#include "support/login.h"
#include "support/screendriver.h"
#include "support/testdb.h"
#include "ui/recordgrid.h"
#include "users/frm_adduser.h"
#include "users/frm_deluser.h"
#include "users/frm_liulanuser.h"
#include "users/frm_updatepass.h"
#include "users/usersource.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using ui::Prompt;

namespace {

// The title every refusal prompt in these cases carries.
const QString Warning = QStringLiteral("警告");
const QString Admin = QStringLiteral("管理员");
const QString Ordinary = QStringLiteral("用户");

// Logs in through the login window; the role it reports, or "" with the refusal shown.
QString logIn(FakePrompter &prompter, const QString &name, const QString &plain, const QString &role)
{
    // Returns the role from the first loggedIn emission. On a refusal it returns "refused: " plus
    // the last prompt's text, so callers compare both outcomes as one string.
    Frm_Login login;
    QSignalSpy loggedIn(&login, &Frm_Login::loggedIn);
    type(&login, "Text1", name);
    type(&login, "Text2", plain);
    type(&login, "Combo1", role);
    press(&login, "Command1");
    if (loggedIn.isEmpty())
        return QStringLiteral("refused: ") + prompter.last().text;
    // The outer first() is the first emission; the inner first() is its Login argument.
    return loggedIn.first().first().value<Login>().role;
}

QString storedPassword(const TestDb &db, const QString &name)
{
    // Empty text when no account of that name exists.
    return db.rows(QStringLiteral("SELECT 密码 FROM 用户资料 WHERE 用户名 = ?"), {name}).value(0).value(0);
}

QStringList names(const RecordGrid &grid)
{
    QStringList result;
    // Reads the 用户名 field of each grid row, in the grid's order.
    for (int row = 0; row < grid.rowCount(); ++row)
        result << grid.record(row).value(QStringLiteral("用户名")).toString();
    return result;
}

QStringList entries(const QListWidget &list)
{
    QStringList result;
    for (int row = 0; row < list.count(); ++row)
        result << list.item(row)->text();
    return result;
}

void selectEntry(const Frm_DelUser &screen, const QString &name)
{
    auto *list = control<QListWidget>(screen, "List1");
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    // Clicks the item's centre rather than setting the selection in code, so the list's own click
    // handling runs. A failed QVERIFY above returns from this helper only; the calling case goes
    // on, already failed.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

} // namespace

class TstUsers : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void addUser_refuses_data();
    void addUser_refuses();
    void addUser_registers_data();
    void addUser_registers();

    void updatePass_listsUsersInStoredOrder();
    void updatePass_refuses_data();
    void updatePass_refuses();
    void updatePass_changes_data();
    void updatePass_changes();
    void updatePass_limitsWrongOldPasswords();

    void delUser_deletesSelectedAfterConfirmation();
    void delUser_marksNothingUntilChosen();
    void delUser_keepsLastAdministrator();
    void delUser_deletesSpacedNameItself();
    void delUser_deletesNothingWhenSelectionFailed();

    void browse_showsWhatTheAccountScreensLeft();
    void browse_masksPasswords();
    void menu_opensScreens_data();
    void menu_opensScreens();
    void hiddenBrowseScreen_doesNotKeepProgramRunning();
};

// Runs after every case, discarding the browse screen and handling deferred deletions now, so no
// screen from one case survives into the next.
void TstUsers::cleanup()
{
    users::discardBrowseScreen();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TstUsers::addUser_refuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QString incomplete = QStringLiteral("请填写完整所有资料！");
    const QString taken = QStringLiteral("该用户名已经存在，请使用其他用户名！");
    const QString differ = QStringLiteral("两次输入的密码不同！");
    // Blanks count as empty. In every incomplete case the focus goes to Text1, whichever box is
    // missing.
    QTest::newRow("name empty") << "" << "pw" << "pw" << Ordinary << incomplete << "Text1";
    QTest::newRow("password only blanks") << "amy" << "   " << "   " << Ordinary << incomplete << "Text1";
    QTest::newRow("confirmation empty") << "amy" << "pw" << "" << Ordinary << incomplete << "Text1";
    QTest::newRow("role only blanks") << "amy" << "pw" << "pw" << "  " << incomplete << "Text1";
    // The taken-name check comes before the password comparison, and the name is trimmed before
    // the lookup.
    QTest::newRow("taken name before mismatch") << "root" << "one" << "two" << Admin << taken << "Text1";
    QTest::newRow("taken name with blanks") << "  root " << "pw" << "pw" << Admin << taken << "Text1";
    // The comparison is case-sensitive, and a mismatch sends the focus to the confirmation box,
    // Text3.
    QTest::newRow("confirmation differs in case") << "amy" << "Secret" << "secret" << Ordinary << differ << "Text3";
}

void TstUsers::addUser_refuses()
{
    QFETCH(QString, name);
    QFETCH(QString, plain);
    QFETCH(QString, again);
    QFETCH(QString, role);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDb db;
    FakePrompter prompter;
    // An existing account named root is needed for the taken cases; its password is stored as
    // given, not hashed.
    db.insert(schema::Users, {{"用户名", "root"}, {"密码", "x"}, {"身份", Admin}});
    Frm_AddUser screen;
    // Shown and active, so focusName reports where the focus really is.
    showActive(screen);
    type(&screen, "Text1", name);
    type(&screen, "Text2", plain);
    type(&screen, "Text3", again);
    type(&screen, "Combo1", role);

    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({{message, Warning}}));
    QCOMPARE(focusName(screen), focus);
    // Still only root: nothing was written.
    QCOMPARE(db.count(schema::Users), 1);
    // The boxes keep what was typed.
    QCOMPARE(textOf(&screen, "Text1"), name);
    QCOMPARE(textOf(&screen, "Text3"), again);
    QCOMPARE(textOf(&screen, "Combo1"), role);
}

void TstUsers::addUser_registers_data()
{
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("storedName");

    QTest::newRow("administrator") << "amy" << "Secret1" << Admin << "amy";
    // Name and password are trimmed before storing, and the inner blank of "pass word" stays.
    QTest::newRow("blanks around name and password") << "  bob " << " pass word  " << Ordinary << "bob";
    // A role that is not among the combo's items is stored as typed.
    QTest::newRow("role typed by hand") << "guest" << "pw" << QStringLiteral("访客") << "guest";
    QTest::newRow("quotes are ordinary text") << "o'neil" << "it's" << Ordinary << "o'neil";
}

void TstUsers::addUser_registers()
{
    QFETCH(QString, typedName);
    QFETCH(QString, typedPassword);
    QFETCH(QString, role);
    QFETCH(QString, storedName);
    TestDb db;
    FakePrompter prompter;
    Frm_AddUser screen;
    type(&screen, "Text1", typedName);
    type(&screen, "Text2", typedPassword);
    type(&screen, "Text3", typedPassword);
    type(&screen, "Combo1", role);

    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({{QStringLiteral("注册成功！"), QStringLiteral("提示")}}));
    const QList<QStringList> rows = db.rows(QStringLiteral("SELECT 用户名, 身份 FROM 用户资料"));
    QCOMPARE(rows, QList<QStringList>({{storedName, role}}));
    const QString stored = storedPassword(db, storedName);
    // The stored text is neither the typed nor the trimmed password, yet it matches the trimmed
    // one, so a hash was stored.
    QVERIFY(stored != typedPassword && stored != typedPassword.trimmed());
    QVERIFY(password::matches(stored, typedPassword.trimmed()));
    for (const char *box : {"Text1", "Text2", "Text3", "Combo1"})
        QVERIFY2(textOf(&screen, box).isEmpty(), box);
    // The combo still offers just the two roles after a hand-typed one.
    QCOMPARE(comboItems(control<QComboBox>(screen, "Combo1")), QStringList({Admin, Ordinary}));
    // The user list was re-read and holds the new account.
    QCOMPARE(names(users::userSource()), QStringList{storedName});

    // What was typed logs in, with the stored role; only "管理员" is an administrator.
    QCOMPARE(logIn(prompter, typedName.trimmed(), typedPassword, role), role);
    // The untrimmed password logged in above, so login trims it as registration does. The lookup
    // here uses the stored, trimmed name.
    const std::optional<accounts::Account> account = accounts::find(storedName);
    QVERIFY(account);
    QCOMPARE(account->role == accounts::AdminRole, role == Admin);
}

void TstUsers::updatePass_listsUsersInStoredOrder()
{
    TestDb db;
    FakePrompter prompter;
    // Inserted out of alphabetical order, so a sorted combo would fail the check below.
    for (const char *name : {"zed", "amy", "mia"})
        db.insert(schema::Users, {{"用户名", name}, {"密码", "x"}, {"身份", Ordinary}});
    Frm_UpdatePass::LoginState state;
    Frm_UpdatePass screen(state);

    auto *combo = control<QComboBox>(screen, "Combo1");
    QCOMPARE(comboItems(combo), QStringList({"zed", "amy", "mia"}));
    // Editable, so a name can be typed as well as chosen.
    QVERIFY(combo->isEditable());
    for (const char *box : {"Combo1", "Text2", "Text3", "Text4"})
        QVERIFY2(textOf(&screen, box).isEmpty(), box);
    QVERIFY(prompter.shown().isEmpty());
}

void TstUsers::updatePass_refuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QString mismatch = QStringLiteral("两次输入的密码不一致，请重输！");
    const QString unknown = QStringLiteral("用户名不存在，请核实后输入！");
    const QString wrongOld = QStringLiteral("你输入的旧密码不正确，请重输！");
    // Focus "Command1": where the click left it.
    QTest::newRow("all blank") << "" << "" << "" << "" << unknown << "Command1";
    QTest::newRow("confirmation differs in case") << "amy" << "old" << "New" << "new" << mismatch << "Text2";
    // The confirmation check comes before the name lookup.
    QTest::newRow("mismatch before unknown user") << "nobody" << "old" << "a" << "b" << mismatch << "Text2";
    QTest::newRow("unknown user") << "nobody" << "old" << "new" << "new" << unknown << "Command1";
    // The old password is case-sensitive: "Old" is not "old".
    QTest::newRow("wrong old password") << "amy" << "Old" << "new" << "new" << wrongOld << "Text2";
}

void TstUsers::updatePass_refuses()
{
    QFETCH(QString, name);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, again);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDb db;
    FakePrompter prompter;
    // amy's password is stored hashed. before lets the case show that nothing was written.
    db.addAccount(QStringLiteral("amy"), QStringLiteral("old"), Ordinary);
    const QString before = storedPassword(db, QStringLiteral("amy"));
    Frm_UpdatePass::LoginState state;
    Frm_UpdatePass screen(state);
    showActive(screen);
    type(&screen, "Combo1", name);
    type(&screen, "Text2", oldPassword);
    type(&screen, "Text3", newPassword);
    type(&screen, "Text4", again);

    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({{message, Warning}}));
    QCOMPARE(focusName(screen), focus);
    QCOMPARE(storedPassword(db, QStringLiteral("amy")), before);
    // The new-password box keeps what was typed.
    QCOMPARE(textOf(&screen, "Text3"), newPassword);
}

void TstUsers::updatePass_changes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("storedInClear");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");

    QTest::newRow("hashed, blanks around the inputs") << "amy" << false << " amy " << " old " << "  new pw ";
    // The row holds the plain "old", as an older file would; the change must still store a hash.
    QTest::newRow("clear password from an older file") << "amy" << true << "amy" << "old" << "new";
    QTest::newRow("quote in the name") << "o'neil" << false << "o'neil" << "old" << "new";
}

void TstUsers::updatePass_changes()
{
    QFETCH(QString, name);
    QFETCH(bool, storedInClear);
    QFETCH(QString, typedName);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    TestDb db;
    FakePrompter prompter;
    if (storedInClear)
        db.insert(schema::Users, {{"用户名", name}, {"密码", "old"}, {"身份", Ordinary}});
    else
        db.addAccount(name, QStringLiteral("old"), Ordinary);
    Frm_UpdatePass::LoginState state;
    Frm_UpdatePass screen(state);
    type(&screen, "Combo1", typedName);
    type(&screen, "Text2", oldPassword);
    type(&screen, "Text3", newPassword);
    type(&screen, "Text4", newPassword);

    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({{QStringLiteral("密码修改成功！"), QStringLiteral("恭喜")}}));
    for (const char *box : {"Combo1", "Text2", "Text3", "Text4"})
        QVERIFY2(textOf(&screen, box).isEmpty(), box);
    // The combo is re-read after the change and lists the single account.
    QCOMPARE(comboItems(control<QComboBox>(screen, "Combo1")), QStringList{name});
    const QString stored = storedPassword(db, name);
    QVERIFY(password::isHash(stored));
    QVERIFY(password::matches(stored, newPassword.trimmed()));

    // The untrimmed new password logs in, and the old one is now refused.
    QCOMPARE(logIn(prompter, name, newPassword, Ordinary), Ordinary);
    QCOMPARE(logIn(prompter, name, QStringLiteral("old"), Ordinary),
             QStringLiteral("refused: 密码不正确,请重新输入!"));
}

void TstUsers::updatePass_limitsWrongOldPasswords()
{
    TestDb db;
    FakePrompter prompter;
    db.addAccount(QStringLiteral("amy"), QStringLiteral("old"), Ordinary);
    const QString before = storedPassword(db, QStringLiteral("amy"));
    const Prompt wrong{QStringLiteral("你输入的旧密码不正确，请重输！"), Warning};
    const Prompt tooMany{QStringLiteral("密码错误次数过多，请重新登录后再试！"), Warning, ui::Buttons::Ok, ui::Icon::Exclamation};
    // Uses the whole login-to-main-window flow, because the limit must last until the next login.
    AppFlow flow;
    flow.showLogin();
    attempt(flow.loginWindow(), {QStringLiteral("amy"), QStringLiteral("old"), Ordinary});
    QPointer<Frm_Main> main = flow.mainWindow();
    QVERIFY(main);
    // runModal triggers the menu command and runs inspect on the modal screen it opens. It returns
    // what was opened: empty when nothing opened, otherwise starting with the screen's name.
    const auto changePassword = [&](const std::function<void(QWidget *)> &inspect) {
        return runModal([&] { main->command(QStringLiteral("Mun_Possword"))->trigger(); }, inspect);
    };
    bool closedItself = false;
    changePassword([&](QWidget *screen) {
        // Three wrong old passwords in a row: the first two get the wrong-password prompt, and the
        // third gets the too-many prompt and closes the screen.
        for (const char *guess : {"guess1", "guess2", "guess3"}) {
            type(screen, "Combo1", QStringLiteral("amy"));
            type(screen, "Text2", QString::fromLatin1(guess));
            type(screen, "Text3", QStringLiteral("new"));
            type(screen, "Text4", QStringLiteral("new"));
            press(screen, "Command1");
        }
        closedItself = !screen->isVisible();
    });
    QCOMPARE(prompter.shown(), QList<Prompt>({wrong, wrong, tooMany}));
    QVERIFY(closedItself);

    // Until the next login the command only says so, even with the right old password.
    prompter.clear();
    // The command now opens no screen at all and shows only the prompt.
    QCOMPARE(changePassword({}), QStringList());
    QCOMPARE(prompter.shown(), QList<Prompt>({tooMany}));
    QCOMPARE(storedPassword(db, QStringLiteral("amy")), before);

    // The scripted Yes answers the prompt that the re-login command shows.
    prompter.script({ui::Answer::Yes});
    main->command(QStringLiteral("Mun_UpLogin"))->trigger();
    attempt(flow.loginWindow(), {QStringLiteral("amy"), QStringLiteral("old"), Ordinary});
    // The new login brings a new main window, so the pointer is taken again.
    main = flow.mainWindow();
    QVERIFY(main);
    prompter.clear();
    QCOMPARE(changePassword({}).value(0), QStringLiteral("Frm_UpdatePass"));
    QVERIFY(prompter.shown().isEmpty());
}

void TstUsers::delUser_deletesSelectedAfterConfirmation()
{
    TestDb db;
    FakePrompter prompter;
    for (const char *name : {"zed", "amy", "bob"})
        db.insert(schema::Users, {{"用户名", name}, {"密码", "x"}, {"身份", Ordinary}});
    db.insert(schema::Users, {{"用户名", "root"}, {"密码", "x"}, {"身份", Admin}});
    Frm_DelUser screen;
    auto *list = control<QListWidget>(screen, "List1");
    // The list shows the stored order, and nothing is selected at the start.
    QCOMPARE(entries(*list), QStringList({"zed", "amy", "bob", "root"}));
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(control<QLabel>(screen, "Label2")->text(),
             QStringLiteral("   删除提示：\n\n 选择要删除的用户\n 然后点确定按钮即\n 可删除该用户。 "));

    const Prompt chooseFirst{QStringLiteral("请输入用户名！"), Warning};
    const Prompt question{QStringLiteral("确定要删除吗？"), Warning, ui::Buttons::OkCancel};
    // With nothing selected, a press only asks for a name.
    press(&screen, "Command1");
    QCOMPARE(prompter.shown(), QList<Prompt>{chooseFirst});
    QCOMPARE(db.count(schema::Users), 4);

    // Moving the selection with the keyboard points the data source as a click does.
    selectEntry(screen, QStringLiteral("amy"));
    // Choosing an entry points users::userSource() at exactly that account.
    QCOMPARE(names(users::userSource()), QStringList{"amy"});
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(names(users::userSource()), QStringList{"bob"});
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(names(users::userSource()), QStringList{"amy"});

    prompter.clear();
    // Cancel at the question keeps both the account and its list entry.
    prompter.script({ui::Answer::Cancel});
    press(&screen, "Command1");
    QCOMPARE(prompter.shown(), QList<Prompt>{question});
    QCOMPARE(db.count(schema::Users), 4);
    QCOMPARE(entries(*list).size(), 4);

    prompter.clear();
    prompter.script({ui::Answer::Ok});
    press(&screen, "Command1");
    QCOMPARE(prompter.shown(), QList<Prompt>{question});
    // Ok deletes amy from the table and the list. Afterward the selection and the data source are
    // empty, so a further press asks for a name again.
    QCOMPARE(db.rows(QStringLiteral("SELECT 用户名 FROM 用户资料 ORDER BY id")),
             QList<QStringList>({{"zed"}, {"bob"}, {"root"}}));
    QCOMPARE(entries(*list), QStringList({"zed", "bob", "root"}));
    QVERIFY(list->selectedItems().isEmpty());
    QVERIFY(names(users::userSource()).isEmpty());

    prompter.clear();
    press(&screen, "Command1");
    QCOMPARE(prompter.shown(), QList<Prompt>{chooseFirst});
    QCOMPARE(db.count(schema::Users), 3);
}

void TstUsers::delUser_marksNothingUntilChosen()
{
    TestDb db;
    FakePrompter prompter;
    for (const char *name : {"zed", "amy"})
        db.insert(schema::Users, {{"用户名", name}, {"密码", "x"}, {"身份", Ordinary}});
    Frm_DelUser screen;
    showActive(screen);
    auto *list = control<QListWidget>(screen, "List1");
    const QStringList chooseFirst{QStringLiteral("请输入用户名！")};

    // The list has the focus, yet no name is marked as current or chosen.
    QCOMPARE(focusName(screen), QStringLiteral("List1"));
    QCOMPARE(list->currentItem(), nullptr);
    QVERIFY(list->selectedItems().isEmpty());
    press(&screen, "Command1");
    QCOMPARE(prompter.texts(), chooseFirst);

    // The first arrow key chooses the first name: the marked name is the chosen one.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(list->currentItem());
    QCOMPARE(list->currentItem()->text(), QStringLiteral("zed"));
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->currentItem()});

    // Unchoosing it (Ctrl+click) leaves nothing marked.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(0)).center());
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(list->currentItem(), nullptr);
    prompter.clear();
    press(&screen, "Command1");
    QCOMPARE(prompter.texts(), chooseFirst);
    QCOMPARE(db.count(schema::Users), 2);
}

void TstUsers::delUser_keepsLastAdministrator()
{
    TestDb db;
    FakePrompter prompter;
    for (const char *name : {"root", "boss"})
        db.insert(schema::Users, {{"用户名", name}, {"密码", "x"}, {"身份", Admin}});
    db.insert(schema::Users, {{"用户名", "amy"}, {"密码", "x"}, {"身份", Ordinary}});
    Frm_DelUser screen;

    // An administrator may go while another one is left...
    prompter.script({ui::Answer::Ok});
    selectEntry(screen, QStringLiteral("root"));
    press(&screen, "Command1");
    QCOMPARE(db.count(schema::Users), 2);

    // ...but not the last one; nothing is asked and nothing deleted.
    prompter.clear();
    prompter.script({ui::Answer::Ok});
    selectEntry(screen, QStringLiteral("boss"));
    // boss is now the only administrator; the scripted Ok goes unused because no question is
    // asked.
    press(&screen, "Command1");
    QCOMPARE(prompter.shown(), QList<Prompt>({{QStringLiteral("不能删除最后一个管理员账户！"), Warning}}));
    QCOMPARE(db.rows(QStringLiteral("SELECT 用户名 FROM 用户资料 ORDER BY id")), QList<QStringList>({{"boss"}, {"amy"}}));
    QCOMPARE(entries(*control<QListWidget>(screen, "List1")), QStringList({"boss", "amy"}));

    // An ordinary user still can be deleted.
    prompter.clear();
    prompter.script({ui::Answer::Ok});
    selectEntry(screen, QStringLiteral("amy"));
    press(&screen, "Command1");
    QCOMPARE(db.rows(QStringLiteral("SELECT 用户名 FROM 用户资料")), QList<QStringList>({{"boss"}}));
}

void TstUsers::delUser_deletesSpacedNameItself()
{
    TestDb db;
    FakePrompter prompter;
    // An older file may hold a name with blanks around it beside the same name without.
    for (const char *name : {"amy", " amy "})
        db.insert(schema::Users, {{"用户名", name}, {"密码", "x"}, {"身份", Ordinary}});
    Frm_DelUser screen;
    prompter.script({ui::Answer::Ok});

    // Only the spaced entry goes, so the deletion matches the exact stored name, not a trimmed
    // one.
    selectEntry(screen, QStringLiteral(" amy "));
    press(&screen, "Command1");

    QCOMPARE(db.rows(QStringLiteral("SELECT 用户名 FROM 用户资料")), QList<QStringList>({{"amy"}}));
}

void TstUsers::delUser_deletesNothingWhenSelectionFailed()
{
    TestDb db;
    FakePrompter prompter;
    for (const char *name : {"zed", "amy"})
        db.insert(schema::Users, {{"用户名", name}, {"密码", "x"}, {"身份", Ordinary}});
    Frm_DelUser screen;
    prompter.script({ui::Answer::Ok});

    // Pointing the data source at the entry fails, so its current row is not that account.
    db::close();
    // With the database closed, pointing the data source fails and shows the failure prompt.
    selectEntry(screen, QStringLiteral("amy"));
    // Reopened before the press, so the deletion can run; it finds no matching record and says so.
    db.reopen();
    press(&screen, "Command1");

    QCOMPARE(prompter.texts().size(), 2);
    QVERIFY(prompter.shown().at(0).text.startsWith(QStringLiteral("数据库操作失败：")));
    QCOMPARE(prompter.shown().at(1), Prompt{QStringLiteral("没有找到要删除的记录！")});
    QCOMPARE(db.count(schema::Users), 2);
}

void TstUsers::browse_showsWhatTheAccountScreensLeft()
{
    TestDb db;
    FakePrompter prompter;
    for (const char *name : {"zed", "amy", "bob"})
        db.insert(schema::Users, {{"用户名", name}, {"密码", "x"}, {"身份", Ordinary}});
    db.insert(schema::Users, {{"用户名", "root"}, {"密码", "x"}, {"身份", Admin}});
    QStringList shown;
    // Opens the browse command and records the names shown; with pressBack it also presses
    // Command1, "返回".
    auto browse = [&shown](bool pressBack) {
        shown.clear();
        const QStringList opened = runCommand(QStringLiteral("Mun_LiulanUser"), [&](QWidget *screen) {
            QCOMPARE(screen->windowTitle(), QStringLiteral("浏览用户"));
            shown = names(*control<RecordGrid>(*screen, "DataGrid1"));
            if (pressBack)
                press(screen, "Command1");
        });
        QVERIFY(!opened.isEmpty());
    };

    // The first opening shows every account, sorted by name.
    browse(false);
    QCOMPARE(shown, QStringList({"amy", "bob", "root", "zed"}));

    Frm_UpdatePass::LoginState state;
    // A password screen, made and destroyed at once, re-reads the source in stored order, and the
    // browse screen shows that order.
    Frm_UpdatePass{state};
    browse(true);
    QCOMPARE(shown, QStringList({"zed", "amy", "bob", "root"}));

    // "返回" went back to the sorted list.
    browse(false);
    QCOMPARE(shown, QStringList({"amy", "bob", "root", "zed"}));

    {
        // The delete screen's selection narrows the source to bob, and it stays that way after the
        // screen is gone.
        Frm_DelUser screen;
        selectEntry(screen, QStringLiteral("bob"));
    }
    browse(false);
    QCOMPARE(shown, QStringList{"bob"});

    {
        // After zed is deleted, the source points at no account.
        Frm_DelUser screen;
        selectEntry(screen, QStringLiteral("zed"));
        prompter.script({ui::Answer::Ok});
        press(&screen, "Command1");
    }
    browse(false);
    QVERIFY(shown.isEmpty());
}

void TstUsers::browse_masksPasswords()
{
    TestDb db;
    FakePrompter prompter;
    db.addAccount(QStringLiteral("amy"), QStringLiteral("Secret1"), Admin);
    db.insert(schema::Users, {{"用户名", "bob"}, {"密码", "clear"}, {"身份", Ordinary}});
    Frm_LiulanUser screen;
    const RecordGrid &grid = *control<RecordGrid>(screen, "DataGrid1");

    // All three fields are named, the password among them.
    QCOMPARE(grid.fieldNames(), QStringList({"用户名", "密码", "身份"}));
    QCOMPARE(grid.rowCount(), 2);
    // The hashed and the clear-text passwords both display as six asterisks.
    for (int row = 0; row < grid.rowCount(); ++row) {
        QCOMPARE(grid.model()->index(row, grid.record(row).indexOf(QStringLiteral("密码"))).data().toString(),
                 QStringLiteral("******"));
    }
    // The id column is present in the record but hidden.
    QVERIFY(grid.isColumnHidden(grid.record(0).indexOf(schema::IdField)));
}

void TstUsers::menu_opensScreens_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("title");

    QTest::newRow("add user") << "Mun_AddUser" << "Frm_AddUser" << QStringLiteral("增加用户");
    QTest::newRow("change password") << "Mun_Possword" << "Frm_UpdatePass" << QStringLiteral("修改密码");
    QTest::newRow("delete user") << "Mun_DelUser" << "Frm_DelUser" << QStringLiteral("删除用户");
    QTest::newRow("browse users") << "Mun_LiulanUser" << "Frm_LiulanUser" << QStringLiteral("浏览用户");
}

void TstUsers::menu_opensScreens()
{
    QFETCH(QString, command);
    QFETCH(QString, screen);
    QFETCH(QString, title);
    TestDb db;
    FakePrompter prompter;
    // runCommand returns the opened screen's object name and window title.
    const QStringList opened = runCommand(command, [&](QWidget *modal) { QCOMPARE(modal->objectName(), screen); });
    QCOMPARE(opened, QStringList({screen, title}));
    QVERIFY(prompter.shown().isEmpty());
}

void TstUsers::hiddenBrowseScreen_doesNotKeepProgramRunning()
{
    TestDb db;
    FakePrompter prompter;
    Frm_UpdatePass::LoginState state;
    Frm_UpdatePass{state}; // creates the user data source unseen
    // browseScreen() hands out the hidden browse screen, and the QPointer notices when it is
    // deleted.
    const QPointer<Frm_LiulanUser> hidden = &users::browseScreen();
    QVERIFY(!hidden->isVisible());
    QWidget window;
    window.show();
    bool endedByItself = true;
    // The guard ends the loop after 10 s and records that the program did not end by itself.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [&endedByItself] {
        endedByItself = false;
        QCoreApplication::quit();
    });
    guard.start(10000);
    // Closing the only visible window must end the event loop, despite the hidden browse screen.
    QTimer::singleShot(0, &window, &QWidget::close);

    QCoreApplication::exec();

    QVERIFY(endedByItself);
    QVERIFY(!hidden); // discarded as the program ends
}

QTEST_MAIN(TstUsers)
#include "tst_users.moc"
