/*
 * Exercises the program's shell through its own widgets: the main window's menus, shortcuts,
 * status panels and icon, the about box and its system-information button, the instructions
 * window, the deferred start action, the first-administrator dialog and the school-name setting.
 * Tests that touch data build a TestDb fixture and a FakePrompter, which records each message the
 * code shows and answers questions from a script set beforehand, so its list can be compared after
 * an action. Each _data slot declares columns and rows that QtTest feeds, row by row, to the slot
 * of the same name through QFETCH. initTestCase installs the program's language first, and the
 * Chinese captions compared below depend on it.
 */
#include "app/frm_about.h"
#include "app/frm_createadmin.h"
#include "app/frm_main.h"
#include "app/frm_shuoming.h"
#include "app/startup.h"
#include "records/accounts.h"
#include "records/login.h"
#include "records/password.h"
#include "records/settings.h"
#include "support/fakeprompter.h"
#include "support/login.h"
#include "support/screendriver.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>

namespace {

// Captions of a menu's entries, "-" for a separator, submenus followed by their entries.
QStringList captions(const QList<QAction *> &actions)
{
    QStringList result;
    for (QAction *action : actions) {
        // A separator is recorded as "-" rather than by its text, so the places of the separators
        // show in the compared list.
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Recursing right after the caption puts a submenu's entries directly behind it, depth
        // first: 系统设置, then 用户管理, then 用户管理's four entries, then the rest of 系统设置.
        if (action->menu())
            result << captions(action->menu()->actions());
    }
    return result;
}

// Every menu under `actions`, submenus included.
QList<QMenu *> menusUnder(const QList<QAction *> &actions)
{
    QList<QMenu *> result;
    for (QAction *action : actions) {
        // A submenu is added before the menus nested in it; only actions that own a menu add
        // anything, so plain entries contribute nothing.
        if (QMenu *menu = action->menu())
            result << menu << menusUnder(menu->actions());
    }
    return result;
}

// A caption as the menu shows it: "增加班级(&W)" reads "增加班级(W)".
QString shownCaption(const QString &caption)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The ampersand is dropped and the character after it kept, so "&&" shows one "&"; an
        // ampersand at the very end has nothing after it and is kept as written.
        if (caption.at(i) == '&' && i + 1 < caption.size())
            ++i;
        shown += caption.at(i);
    }
    return shown;
}

} // namespace

// QtTest runs every private slot as a test; slots ending in _data supply rows to the slot of the
// same name instead.
class TestShell : public QObject
{
    Q_OBJECT
private slots:
    // The program's fonts, style and translations, as main() installs them.
    void initTestCase() { app::installLanguage(*qApp); }
    void mainWindowMenusInOrder();
    void menuCaptionsShownWhole();
    void qtDialogsInChinese();
    void mainWindowFrame();
    void aboutBox();
    void aboutEscapeAndEnterClose_data();
    void aboutEscapeAndEnterClose();
    void systemInformation();
    void instructions();
    void afterFirstPaint();
    void firstAdministrator_data();
    void firstAdministrator();
    void firstAdministratorByKeys_data();
    void firstAdministratorByKeys();
    void firstAdministratorLeaving_data();
    void firstAdministratorLeaving();
    void schoolName_data();
    void schoolName();
};

void TestShell::mainWindowMenusInOrder()
{
    app::LoggedIn loggedIn = loggedInAs();
    Frm_Main main(loggedIn);
    QStringList top;
    // Top-level captions are compared with their mnemonic markers, as the menu actions hold them.
    for (QAction *action : main.menuBar()->actions())
        top << action->text();
    QCOMPARE(top, (QStringList{"系统设置(&Y)", "班级管理(&P)", "档案管理(&Q)", "课程管理(&S)", "成绩管理(&T)", "交费管理(&R)",
                               "打印统计(&X)", "帮助(&H)"}));
    // The whole tree in menu order, each submenu expanded in place, with "-" for each separator.
    QCOMPARE(captions(main.menuBar()->actions()),
             (QStringList{"系统设置(&Y)", "用户管理(&U)", "增加用户(&A)", "修改密码(&P)", "删除用户(&D)", "浏览用户(&L)",
                          "-", "数据备份(&B)…", "数据恢复(&R)…", "导入旧数据(&I)…", "数据库设置(&J)…", "学校名称(&N)…",
                          "操作记录(&O)…", "-",
                          "重新登录(&L)", "-", "退出系统(&X)", "班级管理(&P)", "增加班级(&W)", "班级查询(&Y)", "档案管理(&Q)",
                          "档案增加(&W)", "档案查询(&Z)", "从表格导入档案(&I)…", "课程管理(&S)", "课程设置(&W)",
                          "课程查询(&X)", "成绩管理(&T)", "成绩增加(&W)", "成绩查询(&Y)", "学生考试违规管理(&Z)",
                          "从表格导入成绩(&I)…", "交费管理(&R)", "学生交费增加(&W)",
                          "学生交费查询(&Y)", "欠费名单(&Q)…", "收据登记(&R)…", "打印统计(&X)", "班级统计打印(&R)", "档案统计打印(&S)", "课程统计打印(&U)",
                          "成绩统计打印(&V)", "交费统计打印(&T)", "帮助(&H)", "操作说明", "-", "关于(&A)"}));
    // An empty string gives an empty QKeySequence, so this pair checks that 浏览用户 has no shortcut
    // at all.
    const QList<QPair<QString, QString>> shortcuts = {
        {"Mun_AddUser", "Ctrl+A"}, {"Mun_Possword", "Ctrl+P"}, {"Mun_DelUser", "Ctrl+D"},
        {"Mun_UpLogin", "Ctrl+L"}, {"Mun_Exit", "Ctrl+Q"}, {"Mun_LiulanUser", ""},
    };
    for (const auto &[name, keys] : shortcuts)
        QCOMPARE(main.command(name)->shortcut(), QKeySequence(keys));
    // Both names are looked up through command() and must resolve to separator actions.
    QVERIFY(main.command("Mun_fen")->isSeparator());
    QVERIFY(main.command("Mun_fenggf")->isSeparator());
    // Each command in AdminCommands must exist and be enabled for the user loggedInAs() logs in;
    // the && keeps a missing command from being dereferenced, and qPrintable names the failing
    // one.
    for (const QString &name : Frm_Main::AdminCommands)
        QVERIFY2(main.command(name) && main.command(name)->isEnabled(), qPrintable(name));
}

void TestShell::menuCaptionsShownWhole()
{
    app::LoggedIn loggedIn = loggedInAs();
    Frm_Main main(loggedIn);
    // Shown so the menus are polished with the installed style and font before they are measured.
    main.show();
    const QList<QMenu *> menus = menusUnder(main.menuBar()->actions());
    // The eight top menus plus at least one submenu, 用户管理.
    QVERIFY(menus.size() >= 9);
    for (QMenu *menu : menus) {
        // The size a popup takes.
        menu->ensurePolished();
        menu->resize(menu->sizeHint());
        // Drawn in the menu's own font by its own style: every caption and key whole.
        const QString drawn = drawnTexts(menu).join(QString());
        const QFontMetrics metrics(menu->font());
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // The drawn text carries no '&', so the marker is removed before searching: "增加用户(&A)"
            // is sought as "增加用户(A)".
            const QString caption = shownCaption(action->text());
            // The shortcut as the platform draws it; an action without one gives an empty string,
            // which contains() always finds, so only real keys are tested.
            const QString keys = action->shortcut().toString(QKeySequence::NativeText);
            QVERIFY2(drawn.contains(caption), qPrintable(menu->objectName() + ": " + caption + " drawn as " + drawn));
            QVERIFY2(drawn.contains(keys), qPrintable(menu->objectName() + ": " + keys));
            // Caption and keys side by side must be narrower than the menu, leaving no room to
            // elide either; margins are not counted, so this is a lower bound.
            QVERIFY2(menu->width() > metrics.horizontalAdvance(caption) + metrics.horizontalAdvance(keys),
                     qPrintable(menu->objectName() + ": " + caption));
        }
    }
}

void TestShell::qtDialogsInChinese()
{
    // Chinese: some text, and no English word in it ("(&S)" and "PDF" may stay).
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    // The text is taken by value so removing "PDF" leaves the caller's copy alone; an empty text
    // fails, and a single Latin letter such as the S in "(&S)" passes because the pattern needs
    // two in a row.
    auto chinese = [&word](QString text) { return !text.isEmpty() && !text.remove("PDF").contains(word); };

    QTemporaryDir dir;
    // One subfolder gives the listing exactly one row, whose kind column is checked below.
    QVERIFY(QDir(dir.path()).mkdir("报表"));
    QFileDialog files(nullptr, "导出PDF", dir.path(), "PDF 文件 (*.pdf)");
    // Qt's own dialog rather than the platform's, so its child widgets exist and can be found.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setViewMode(QFileDialog::Detail);
    auto *view = files.findChild<QTreeView *>("treeView");
    QVERIFY(view);
    const QAbstractItemModel *entries = view->model();
    for (int column = 0; column < entries->columnCount(); ++column) {
        const QString caption = entries->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(chinese(caption), qPrintable(caption));
    }
    // The file system model fills in the background, so the row is waited for rather than read at
    // once.
    QTRY_COMPARE(entries->rowCount(view->rootIndex()), 1);
    const QString kind = entries->index(0, 2, view->rootIndex()).data().toString(); // the folder's kind
    QVERIFY2(chinese(kind), qPrintable(kind));
    for (QAbstractButton *button : files.findChild<QDialogButtonBox *>()->buttons())
        QVERIFY2(chinese(button->text()), qPrintable(button->text()));

    // Both pairs of standard buttons, so Yes, No, OK and Cancel are each checked.
    for (auto buttons : {QMessageBox::Yes | QMessageBox::No, QMessageBox::Ok | QMessageBox::Cancel}) {
        QMessageBox box(QMessageBox::Question, "请问", "确定要退出系统吗？", buttons);
        for (QAbstractButton *button : box.buttons())
            QVERIFY2(chinese(button->text()), qPrintable(button->text()));
    }
    QProgressDialog progress;
    // The progress dialog's own button caption must be translated as well.
    QVERIFY(chinese(progress.findChild<QPushButton *>()->text()));
}

void TestShell::mainWindowFrame()
{
    app::LoggedIn loggedIn = loggedInAs();
    Frm_Main main(loggedIn);
    QCOMPARE(main.windowTitle(), QString("Morvane"));
    QCOMPARE(main.findChild<QLabel *>("Panel1")->text(), QString("欢迎使用Morvane"));
    // Panel2 shows today's date in the current locale's short format, so the expected text is
    // built the same way.
    QCOMPARE(main.findChild<QLabel *>("Panel2")->text(), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    // Panel3 holds a time, checked only for its ':' since its value changes.
    QVERIFY(main.findChild<QLabel *>("Panel3")->text().contains(':'));
    auto *toolbar = main.findChild<QToolBar *>("Toolbar1");
    QVERIFY(toolbar);
    // The toolbar exists but holds no actions.
    QVERIFY(toolbar->actions().isEmpty());
    QVERIFY(main.findChild<QStatusBar *>("StatusBar1"));
    const QIcon icon = main.windowIcon();
    // The window icon provides exactly two sizes.
    QCOMPARE(icon.availableSizes().size(), 2);
}

void TestShell::aboutBox()
{
    frm_About about;
    QCOMPARE(about.windowTitle(), QString("关于 Morvane"));
    QCOMPARE(about.findChild<QLabel *>("lblTitle")->text(), QString("Morvane"));
    QCOMPARE(about.findChild<QLabel *>("lblVersion")->text(), QString("版本 1.0.0"));
    QCOMPARE(about.findChild<QLabel *>("lblDescription")->text(), QString("应用程序描述"));
    QCOMPARE(about.findChild<QLabel *>("lblDisclaimer")->text(), QString("警告: ..."));
    QCOMPARE(about.findChild<QPushButton *>("cmdOK")->text(), QString("确定"));
    QCOMPARE(about.findChild<QPushButton *>("cmdSysInfo")->text(), QString("系统信息(&S)..."));
    // The about box opens at exactly 382 by 237.
    QCOMPARE(about.size(), QSize(382, 237));
}

void TestShell::aboutEscapeAndEnterClose_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void TestShell::aboutEscapeAndEnterClose()
{
    QFETCH(int, key);
    frm_About about;
    about.show();
    // Waited for until active so the key press reaches the dialog rather than another window.
    QVERIFY(QTest::qWaitForWindowActive(&about));
    QTest::keyClick(&about, Qt::Key(key));
    // Either key hides the dialog.
    QVERIFY(!about.isVisible());
}

void TestShell::systemInformation()
{
    FakePrompter prompter;
    QTemporaryDir bin;
    // Kept to restore the PATH, which the test changes for the whole process.
    const QByteArray oldPath = qgetenv("PATH");

    // No known tool on the PATH: the message.
    qputenv("PATH", bin.path().toLocal8Bit());
    {
        // The dialog lives only inside the braces, so it is destroyed before the prompts are
        // checked.
        frm_About about;
        QTest::mouseClick(about.findChild<QPushButton *>("cmdSysInfo"), Qt::LeftButton);
    }
    QCOMPARE(prompter.texts(), QStringList{"此时系统信息不可用"});
    QCOMPARE(prompter.last().title, QString("Morvane"));
    // The message has the program's name as title and no icon.
    QCOMPARE(prompter.last().icon, ui::Icon::None);

    // A known tool on the PATH is started, without a message.
    const QString marker = bin.filePath("started");
    // The last program named in SystemInfoPrograms is planted in the empty folder as a shell
    // script that creates the marker file, so being started leaves a trace.
    QFile tool(bin.filePath(frm_About::SystemInfoPrograms.last()));
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write(QStringLiteral("#!/bin/sh\n/usr/bin/touch '%1'\n").arg(marker).toUtf8());
    tool.close();
    // Without the owner's execute bit the script could not be started.
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The earlier message is cleared so the check below sees only this run's prompts.
    prompter.clear();
    {
        frm_About about;
        QTest::mouseClick(about.findChild<QPushButton *>("cmdSysInfo"), Qt::LeftButton);
    }
    // The PATH is restored once the click has happened; the started program runs on its own.
    qputenv("PATH", oldPath);
    // The script runs as a separate process, so the marker is polled for until QTRY's timeout.
    QTRY_VERIFY(QFile::exists(marker));
    QVERIFY(prompter.shown().isEmpty());
}

void TestShell::instructions()
{
    frm_ShuoMing window;
    QCOMPARE(window.windowTitle(), QString("操作说明"));
    // Split on '\n', so each paragraph, empty ones included, is one entry: ten in all.
    const QStringList paragraphs = window.findChild<QTextEdit *>("RichTextBox1")->toPlainText().split('\n');
    QCOMPARE(paragraphs.size(), 10);
    QCOMPARE(paragraphs.at(0), QString("操作说明："));
    // The second paragraph is a lone tab.
    QCOMPARE(paragraphs.at(1), QString("\t"));
    QVERIFY(paragraphs.at(5).isEmpty());
    QVERIFY(paragraphs.at(8).isEmpty());
    for (int i : {2, 3, 4, 6, 7, 9})
        QVERIFY2(paragraphs.at(i).startsWith("    ") && paragraphs.at(i).at(4) != ' ', qPrintable(paragraphs.at(i)));
    QCOMPARE(paragraphs.at(4), QString("    删除  ：删除按钮，单击此按钮将删除当前选中的记录。"));
}

// The start database is opened once the login window is painted; a window the window system
// never paints still gets its action. Each action runs once.
void TestShell::afterFirstPaint()
{
    // A widget that only counts its paint events, so the count taken when the action runs shows
    // whether a paint came first.
    struct Window : QWidget
    {
        int paints = 0;
        void paintEvent(QPaintEvent *) override { ++paints; }
    };
    Window shown;
    Window hidden;
    QList<int> shownRuns; // the paints counted when the action ran
    QList<int> hiddenRuns;
    // Both actions are registered before either window is shown; hidden is never shown at all.
    app::afterFirstPaint(&shown, [&] { shownRuns << shown.paints; });
    app::afterFirstPaint(&hidden, [&] { hiddenRuns << hidden.paints; });
    shown.show();
    // show() alone does not paint; the action waits for the event loop.
    QVERIFY(shownRuns.isEmpty());
    QTRY_COMPARE(shownRuns.size(), 1);
    // The action ran after at least one paint.
    QVERIFY(shownRuns.first() >= 1);
    // The never-shown window's action still runs, with zero paints counted.
    QTRY_COMPARE(hiddenRuns, QList<int>{0});
    // A further repaint and a 200 ms wait must not run either action a second time.
    shown.update();
    QTest::qWait(200);
    QCOMPARE(shownRuns.size(), 1);
    QCOMPARE(hiddenRuns.size(), 1);
}

void TestShell::firstAdministrator_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedName"); // empty: nothing stored

    // Name and password are trimmed before use: " 初始密码 " matches "初始密码" once trimmed, and " 校长 "
    // is stored as "校长".
    QTest::newRow("created, trimmed") << " 校长 " << " 初始密码 " << "初始密码" << "管理员账户已创建，请登录！" << "校长";
    // A password of blanks counts as empty.
    QTest::newRow("empty password") << "校长" << "  " << "  " << "请填写完整所有资料！" << "";
    // The two passwords are compared with case: "abc" and "ABC" differ.
    QTest::newRow("passwords differ") << "校长" << "abc" << "ABC" << "两次输入的密码不同！" << "";
}

void TestShell::firstAdministrator()
{
    QFETCH(QString, name);
    QFETCH(QString, pass);
    QFETCH(QString, again);
    QFETCH(QString, message);
    QFETCH(QString, storedName);

    TestDb fixture;
    FakePrompter prompter;
    Frm_CreateAdmin dialog;
    QCOMPARE(dialog.windowTitle(), QString("创建管理员"));
    typeText(dialog.findChild<QLineEdit *>("Text1"), name);
    typeText(dialog.findChild<QLineEdit *>("Text2"), pass);
    typeText(dialog.findChild<QLineEdit *>("Text3"), again);
    QTest::mouseClick(dialog.findChild<QPushButton *>("Command1"), Qt::LeftButton);

    QCOMPARE(prompter.texts(), QStringList{message});
    // A refused entry stores no user and leaves the dialog's result at Rejected.
    if (storedName.isEmpty()) {
        QCOMPARE(fixture.count("用户资料"), 0);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        return;
    }
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QList<QStringList> rows = fixture.rows("SELECT 用户名, 密码, 身份 FROM 用户资料");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0), storedName);
    QCOMPARE(rows.at(0).at(2), QString("管理员"));
    // The stored password is neither the typed text nor its trimmed form, yet password::matches
    // accepts the trimmed one.
    QVERIFY(rows.at(0).at(1) != pass && rows.at(0).at(1) != pass.trimmed());
    QVERIFY(password::matches(rows.at(0).at(1), pass.trimmed()));
}

void TestShell::firstAdministratorByKeys_data()
{
    QTest::addColumn<QString>("pressedOn"); // where the last Enter goes
    QTest::newRow("Enter in the last box") << "Text3";
    QTest::newRow("Enter on 确定") << "Command1";
}

void TestShell::firstAdministratorByKeys()
{
    QFETCH(QString, pressedOn);
    TestDb fixture;
    FakePrompter prompter;
    Frm_CreateAdmin dialog;
    // Shown and active so key presses and focus behave as they do for a user.
    showActive(dialog);

    // Enter moves from box to box without a word.
    QCOMPARE(focusName(dialog), QString("Text1"));
    typeText(control(dialog, "Text1"), "校长");
    QTest::keyClick(control(dialog, "Text1"), Qt::Key_Return);
    QCOMPARE(focusName(dialog), QString("Text2"));
    typeText(control(dialog, "Text2"), "初始密码");
    QTest::keyClick(control(dialog, "Text2"), Qt::Key_Return);
    QCOMPARE(focusName(dialog), QString("Text3"));
    typeText(control(dialog, "Text3"), "初始密码");
    // Enter in the first two boxes neither prompts nor stores anything.
    QVERIFY(prompter.shown().isEmpty());
    QCOMPARE(fixture.count("用户资料"), 0);

    // Focus is set explicitly so Enter is handled by that control, either the last box or the 确定
    // button.
    control(dialog, pressedOn)->setFocus();
    QTest::keyClick(control(dialog, pressedOn), Qt::Key_Return);
    QCOMPARE(prompter.texts(), QStringList{"管理员账户已创建，请登录！"});
    QCOMPARE(fixture.rows("SELECT 用户名, 身份 FROM 用户资料"), (QList<QStringList>{{"校长", "管理员"}}));
    // The trail names who made the account: the administrator being made, nobody being logged in.
    QCOMPARE(fixture.rows("SELECT 用户名, 身份, 操作, 关键字 FROM 操作记录"),
             (QList<QStringList>{{"校长", "管理员", "增加", "用户名：校长"}}));
    // Creating the first administrator logs nobody in.
    QVERIFY(!login::current());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void TestShell::firstAdministratorLeaving_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("yes");
    // Three ways out times two answers: six rows.
    for (const char *way : {"退出", "Esc", "title bar"}) {
        QTest::addRow("%s, answered Yes", way) << QString::fromUtf8(way) << true;
        QTest::addRow("%s, answered No", way) << QString::fromUtf8(way) << false;
    }
}

void TestShell::firstAdministratorLeaving()
{
    QFETCH(QString, way);
    QFETCH(bool, yes);
    TestDb fixture;
    FakePrompter prompter;
    Frm_CreateAdmin dialog;
    showActive(dialog);
    typeText(control(dialog, "Text1"), "校长");
    // The single scripted answer is given to the exit question.
    prompter.script({yes ? ui::Answer::Yes : ui::Answer::No});

    if (way == "退出")
        press(&dialog, "Command2");
    else if (way == "Esc")
        QTest::keyClick(control(dialog, "Text1"), Qt::Key_Escape);
    else
        dialog.close(); // as the window's close button does

    QCOMPARE(prompter.shown().size(), 1);
    // Every way out asks the same Yes/No question, titled 请问, with no icon.
    QCOMPARE(prompter.last(), (ui::Prompt{"确定要退出系统吗？", "请问", ui::Buttons::YesNo, ui::Icon::None, ui::Answer::Yes}));
    QCOMPARE(fixture.count("用户资料"), 0);
    // Yes closes the dialog; No leaves it open with the typed name kept.
    QCOMPARE(dialog.isVisible(), !yes);
    if (yes)
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    else
        QCOMPARE(textOf(&dialog, "Text1"), QString("校长"));
}

void TestShell::schoolName_data()
{
    QTest::addColumn<QString>("entered"); // pasted
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("told");

    QTest::newRow("a name, blanks around") << "  第一中学 " << "第一中学" << "学校名称已保存。";
    QTest::newRow("cleared") << "" << "" << "已清除学校名称，收据将不印学校名称。";
    // Sixty characters are cut to forty when stored, and the message is the ordinary one.
    QTest::newRow("too long for the receipt") << QString(60, u'校') << QString(40, u'校') << "学校名称已保存。";
    // A line break, like any control character, refuses the name, so the old one stays stored.
    QTest::newRow("a line break") << "第一\n中学" << "旧名" << "学校名称中不能有控制字符，请重新输入！";
    QTest::newRow("a control character") << "第一\u0007中学" << "旧名" << "学校名称中不能有控制字符，请重新输入！";
}

void TestShell::schoolName()
{
    QFETCH(QString, entered);
    QFETCH(QString, stored);
    QFETCH(QString, told);
    TestDb fixture;
    FakePrompter prompter;
    // The old name is set first; doing so itself records the 增加 row that starts the trail.
    settings::setValue(settings::SchoolName, "旧名");
    // runCommand runs the menu command, hands the opened screen to the lambda and returns the
    // screen's object name and title.
    const QStringList opened = runCommand("Mun_XueXiaoMC", [&](QWidget *screen) {
        QCOMPARE(textOf(screen, "Text1"), QString("旧名")); // what every PC prints now
        paste(control<QLineEdit>(screen, "Text1"), entered);
        press(screen, "Command1");
    });
    QCOMPARE(opened, (QStringList{"Frm_XueXiaoMC", "学校名称"}));
    QCOMPARE(prompter.texts(), QStringList{told});
    QCOMPARE(settings::value(settings::SchoolName), stored);
    // The trail: the first name set, then the change when there was one.
    QList<QStringList> trail{{"增加", "设置表", "项目：学校名称", "", "内容：旧名"}};
    // A change row follows only when the stored value differs from the old one.
    if (stored != "旧名")
        trail.append({"修改", "设置表", "项目：学校名称", "内容：旧名", "内容：" + stored});
    QCOMPARE(fixture.rows("SELECT 操作, 表名, 关键字, 修改前, 修改后 FROM 操作记录 ORDER BY 序号"), trail);
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
