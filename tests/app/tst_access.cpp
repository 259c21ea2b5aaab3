#include "app/frm_createadmin.h"
#include "app/frm_login.h"
#include "app/frm_main.h"
#include "app/screens.h"
#include "app/startup.h"
#include "archive/frm_updatedanga.h"
#include "classes/frm_addclass.h"
#include "classes/frm_updateclass.h"
#include "courses/frm_updategrean.h"
#include "engine/schema.h"
#include "exchange/tableexport.h"
#include "fees/frm_updatestrujf.h"
#include "grades/frm_updatechengj.h"
#include "legacy/oldimportdialog.h"
#include "reports/printedreports.h"
#include "reports/reportpreview.h"
#include "reports/rowset.h"
#include "support/fakechooser.h"
#include "support/fakeprompter.h"
#include "support/login.h"
#include "support/screendriver.h"
#include "support/testdb.h"
#include "ui/recordgrid.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// What a user types into, chooses, presses or reads as a table.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
        return true;
    default:
        return false;
    }
}

// A control whose parts (a grid's cells, a list's entries) are announced through it.
bool isCompound(QAccessible::Role role)
{
    return role == QAccessible::SpinBox || role == QAccessible::Table || role == QAccessible::List
           || role == QAccessible::Tree;
}

// Qt on Linux names a combo box by what it shows and leaves its caption to the relation of
// its buddy label; its edit field, where the focus goes, carries the name on every platform.
bool isNamed(QAccessibleInterface *control)
{
    if (control->role() != QAccessible::ComboBox)
        return !control->text(QAccessible::Name).trimmed().isEmpty();
    if (!qobject_cast<QWidget *>(control->object())->accessibleName().isEmpty())
        return true;
    for (const auto &[label, relation] : control->relations(QAccessible::Label)) {
        if (qobject_cast<QLabel *>(label->object()))
            return true;
    }
    return false;
}

// Every control a screen reader reaches under `node` that has no name, as "objectName (role)".
void collectUnnamed(QAccessibleInterface *node, QStringList &unnamed)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || child->state().invisible)
            continue;
        const QAccessible::Role role = child->role();
        if (isControl(role) && !isNamed(child)) {
            const QObject *object = child->object();
            const QString name = object->objectName().isEmpty() && object->parent() ? object->parent()->objectName() + "/"
                                                                                    : object->objectName();
            unnamed << QStringLiteral("%1 (%2)").arg(name, QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
        }
        if (!isCompound(role))
            collectUnnamed(child, unnamed);
    }
}

QStringList unnamedControls(QWidget *window)
{
    QStringList unnamed;
    collectUnnamed(QAccessible::queryAccessibleInterface(window), unnamed);
    return unnamed;
}

// The menu commands that open a window, as the main window lists them.
QStringList windowCommands()
{
    app::LoggedIn loggedIn = loggedInAs();
    Frm_Main main(loggedIn);
    QStringList commands;
    for (const QAction *action : main.findChildren<QAction *>()) {
        if (action->objectName().startsWith("Mun_") && app::commandAction(action->objectName()))
            commands << action->objectName();
    }
    return commands;
}

// The windows no menu command opens by itself: the start, the hand-overs (a modification
// screen named with the table its query read) and the old file's import.
std::unique_ptr<QWidget> openOther(const QString &window)
{
    const QString name = window.section(' ', 0, 0);
    const Statement query("select * from " + window.section(' ', 1));
    const qint16 AdminFlag = 1;
    static app::LoggedIn loggedIn = loggedInAs();
    if (name == "Frm_Login")
        return std::make_unique<Frm_Login>();
    if (name == "Frm_CreateAdmin")
        return std::make_unique<Frm_CreateAdmin>();
    if (name == "Frm_Main")
        return std::make_unique<Frm_Main>(loggedIn);
    if (name == "Frm_UpdateClass")
        return std::make_unique<Frm_UpdateClass>(query, AdminFlag);
    if (name == "Frm_UpdateDangA")
        return std::make_unique<Frm_UpdateDangA>(query, AdminFlag);
    if (name == "Frm_UpdateGrean")
        return std::make_unique<Frm_UpdateGrean>(query, AdminFlag);
    if (name == "Frm_UpdateChengJ")
        return std::make_unique<Frm_UpdateChengJ>(query, AdminFlag);
    if (name == "Frm_UpdateStruJF")
        return std::make_unique<Frm_UpdateStruJF>(query, AdminFlag);
    if (name == "ReportPreview")
        return std::make_unique<reports::ReportPreview>(reports::Dat_Class(), reports::RowSet());
    if (name == "OldImportReport")
        return std::make_unique<legacy::OldImportReport>("old.mdb", legacy::ImportPlan());
    qFatal("no window %s", qPrintable(window));
}

} // namespace

class TestAccess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { app::installLanguage(*qApp); }
    // A screen reader names every input, button and grid of every window.
    void everyControlNamed_data();
    void everyControlNamed();
    // The caption beside an input names it; where none stands beside it, the field's name.
    // An editable combo box's edit field has the box's name.
    void inputsNamedAsCaptioned_data();
    void inputsNamedAsCaptioned();
    void messageBoxAnnounced();
    // A grid row is chosen with the keyboard as with a click: a delete without the mouse.
    void rowChosenByKeyboard_data();
    void rowChosenByKeyboard();
    // The grid's context menu opens with the keyboard; its export writes the grid's rows.
    void exportMenuByKeyboard_data();
    void exportMenuByKeyboard();
};

void TestAccess::everyControlNamed_data()
{
    QTest::addColumn<QString>("window");
    for (const QString &command : windowCommands())
        QTest::newRow(qPrintable(command)) << command;
    for (const char *other : {"Frm_Login", "Frm_CreateAdmin", "Frm_Main", "Frm_UpdateClass 班级表",
                              "Frm_UpdateDangA 学生档案", "Frm_UpdateGrean 课程表", "Frm_UpdateChengJ 成绩表",
                              "Frm_UpdateStruJF 交费表", "ReportPreview", "OldImportReport"})
        QTest::newRow(other) << other;
}

void TestAccess::everyControlNamed()
{
    QFETCH(QString, window);
    TestDb db;
    FakePrompter prompter;
    FakeChooser chooser;
    // The spreadsheet imports open their preview on a file with one row.
    QTemporaryDir dir;
    chooser.answer = dir.filePath("rows.csv");
    QFile sheet(chooser.answer);
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    sheet.write("学号,姓名\n1,张三\n");
    sheet.close();

    QStringList unnamed;
    const auto inspect = [&unnamed](QWidget *opened) { unnamed = unnamedControls(opened); };
    if (window.startsWith("Mun_")) {
        const QStringList opened = runCommand(window, inspect);
        // The backup and the old file's import ask for a file in Qt's own dialog first.
        if (window != "Mun_BackUp" && window != "Mun_ImportOld")
            QVERIFY2(!opened.isEmpty(), qPrintable(prompter.texts().join('\n')));
    } else {
        std::unique_ptr<QWidget> opened = openOther(window);
        showActive(*opened);
        inspect(opened.get());
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
}

void TestAccess::inputsNamedAsCaptioned_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("names"); // "control=accessible name"

    QTest::newRow("entry") << "Mun_AddDangA"
                           << QStringList{"Text1=学号：", "DTPicker2=出生年月：", "Combo1=政治面貌：", "Text12=备注：",
                                          "DataGrid1=学生档案", "Command1=增加"};
    QTest::newRow("query") << "Mun_FindChengJ"
                           << QStringList{"Combo1=查询类别1：", "Combo2=运算符1", "Text2=条件2：", "Combo4=运算符2",
                                          "Combo5=查询时间类别", "Combo6=起始年", "Combo11=截止日", "Option1=AND"};
    QTest::newRow("fees") << "Mun_AddJiaoF"
                          << QStringList{"Text2=学号：", "DTPicker1=学期：", "Text7=本学期应交费用：", "DataGrid1=交费表"};
    QTest::newRow("statistics") << "Mun_DandACount" << QStringList{"Check4=出生年月：", "DTPicker1=出生年月"};
    QTest::newRow("users") << "Mun_DelUser" << QStringList{"List1=用户名"};
}

void TestAccess::inputsNamedAsCaptioned()
{
    QFETCH(QString, window);
    QFETCH(QStringList, names);
    TestDb db;
    FakePrompter prompter;
    QStringList read;
    runCommand(window, [&](QWidget *screen) {
        for (const QString &entry : names) {
            QWidget *control = findControl(screen, entry.section('=', 0, 0));
            // An editable combo box is announced by its edit field, which takes the focus.
            auto *combo = qobject_cast<QComboBox *>(control);
            QWidget *announced = combo && combo->lineEdit() ? combo->lineEdit() : control;
            read << control->objectName() + "=" + QAccessible::queryAccessibleInterface(announced)->text(QAccessible::Name);
        }
    });
    QCOMPARE(read, names);
}

void TestAccess::messageBoxAnnounced()
{
    QString role;
    QString name;
    QString text;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(box);
        role = QMetaEnum::fromType<QAccessible::Role>().valueToKey(shown->role());
        name = shown->text(QAccessible::Name);
        text = shown->text(QAccessible::Value);
        box->button(QMessageBox::Ok)->click();
    });
    ui::tell("添加成功!");
    QCOMPARE(role, QString("AlertMessage"));
    QCOMPARE(name, QString("Morvane"));
    QCOMPARE(text, QString("添加成功!"));
}

// A class entry screen with two classes, its grid reached with Tab from the first box.
struct ClassScreen
{
    explicit ClassScreen(TestDb &db)
    {
        db.insert(schema::Classes, {{"年级", "2004"}, {"专业", "计算机"}, {"人数", "45"}, {"辅导员", "王老师"}, {"备注", " "}});
        db.insert(schema::Classes, {{"年级", "2005"}, {"专业", "数学"}, {"人数", "30"}, {"辅导员", "李老师"}, {"备注", " "}});
        screen = std::make_unique<Frm_AddClass>();
        showActive(*screen);
        for (int tabs = 0; tabs < 10 && focusName(*screen) != "DataGrid1"; ++tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        grid = gridOf(screen.get());
    }

    std::unique_ptr<Frm_AddClass> screen;
    RecordGrid *grid = nullptr;
};

void TestAccess::rowChosenByKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("enter of the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestAccess::rowChosenByKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TestDb db;
    FakePrompter prompter;
    ClassScreen classes(db);
    QWidget *screen = classes.screen.get();
    QCOMPARE(focusName(*screen), QString("DataGrid1"));
    QVERIFY(!control<QPushButton>(screen, "Command2")->isEnabled());

    QTest::keyClick(classes.grid, Qt::Key_Down);
    QTest::keyClick(classes.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(boxTexts(screen, {"Text1", "Text2", "Text3", "Text4"}), QStringList({"2005", "数学", "30", "李老师"}));
    // Tab leaves the grid for the next control: "增加" is off now, "删除" on.
    QTest::keyClick(classes.grid, Qt::Key_Tab);
    QCOMPARE(focusName(*screen), QString("Command2"));
    prompter.script({ui::Answer::Yes});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);

    QCOMPARE(prompter.shown().value(0), DeleteQuestion);
    QCOMPARE(db.rows("select 年级, 专业 from 班级表"), QList<QStringList>({{"2004", "计算机"}}));
}

void TestAccess::exportMenuByKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
}

void TestAccess::exportMenuByKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TestDb db;
    FakePrompter prompter;
    FakeChooser chooser;
    QTemporaryDir dir;
    chooser.answer = dir.filePath("班级.csv");
    exchange::installGridCommands();
    ClassScreen classes(db);
    RecordGrid::setExtension({});
    QTest::keyClick(classes.grid, Qt::Key_Down);

    QStringList commands;
    QPoint menuPlace;
    QTimer::singleShot(0, [&] {
        QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (const QAction *action : menu->actions())
            commands << action->text();
        menuPlace = menu->pos();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(classes.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(commands, QStringList({"导出为 Excel 文件…", "导出为 CSV 文件…"}));
    // Opened at the current row, not wherever the mouse pointer is.
    const QRect row = classes.grid->visualRect(classes.grid->currentIndex());
    QVERIFY((menuPlace - classes.grid->viewport()->mapToGlobal(row.center())).manhattanLength() <= 10);
    QFile written(chooser.answer);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY2(written.readAll().contains("2005,数学,30,李老师"), qPrintable(chooser.answer));
    QVERIFY2(prompter.last().text.startsWith("已导出 2 行"), qPrintable(prompter.last().text));
}

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
