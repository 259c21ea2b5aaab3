/*
 * Drives the student-fee screens through their named controls against a test database and checks
 * what ends up stored, listed, typed and prompted. The entry screen Frm_AddStruJF adds and deletes
 * payments, the query screen Frm_FindStruJF builds a statement and hands it to the modification
 * screen Frm_UpdateStruJF, Frm_CountJiaoF produces a report, and the receipt button and
 * Frm_ShouJuDJ issue, reprint and void receipts. Most tests open a fresh TestDb, a FakePrompter
 * that records messages and plays scripted answers, and a FakeViewer where reports appear. Each
 * *_data slot adds columns and rows that its partner slot fetches with QFETCH, so the partner runs
 * once per row. Receipt tests set a current Login before pressing cmdShouJu and reset it to
 * nullptr before the local Login goes out of scope.
 */
#include "records/entry.h"
#include "records/login.h"
#include "records/receipts.h"
#include "engine/schema.h"
#include "records/settings.h"
#include "fees/frm_addstrujf.h"
#include "fees/frm_findstrujf.h"
#include "fees/frm_shoujudj.h"
#include "fees/frm_updatestrujf.h"
#include "reports/frm_countjiaof.h"
#include "reports/receipt.h"
#include "reports/reportpainter.h"
#include "support/entrycases.h"
#include "support/fakeprompter.h"
#include "support/fakeviewer.h"
#include "support/modifycases.h"
#include "support/screendriver.h"
#include "support/subjectscreens.h"
#include "support/testdb.h"
#include "ui/recordgrid.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using ui::Answer;
using ui::Prompt;

namespace {

// Table name used for inserts, counts and schema::fieldsOf lookups.
const QString Fees = QStringLiteral("交费表");
// Read-back statement: the nine fields in the order payment() builds them, by id, so db.rows lists
// payments in insertion order and not in the grid's order.
const QString Stored = QStringLiteral("select 年级, 学号, 姓名, 专业, 学期, 日期, 本学期应交费用, 实际交费, 本次欠费 "
                                      "from 交费表 order by id");
// Prefix of every statement the query screen is expected to hand over; tests also append a bound
// condition to it to open modification screens directly.
const QString Head = QStringLiteral("select * from 交费表 where ");
// Refusal shown by 增加 when any of the seven boxes is blank after trimming.
const QString NotFilled = QStringLiteral("交费资料不能为空,请填写完整！");
// Refusal shown by 删除 under the same condition.
const QString DeleteNotFilled = QStringLiteral("请填写要删除学生交费的资料！");
// Refusal shown by 修改 under the same condition.
const QString ModifyNotFilled = QStringLiteral("请填写要修改学生档案资料的内容！");
// Shown by both 删除 and 修改 when no row is chosen and the typed grade matches more than one payment.
const QString Several = QStringLiteral("有多条记录符合条件，请先在表格中选择要操作的记录！");

// The seven text boxes of the entry and modification screens, in field order.
const QStringList Boxes{"Text1", "Text2", "Text3", "Text4", "Text7", "Text8", "Text9"};
// Seven empty strings: what boxTexts returns once a screen has cleared its boxes.
const QStringList NoTexts(7, QString());
// Date both pickers show on a freshly opened screen; an add stores it when the pickers are left
// alone.
const QDate Initial(2004, 5, 11);


// A payment in stored field order; the dates as ISO text.
QStringList payment(const QString &grade, const QString &number, const QString &name,
                    const QStringList &amounts = {"1500", "1200", "300"}, const QString &semester = "2004-09-01",
                    const QString &date = "2004-09-05")
{
    // Amounts default to due 1500, paid 1200, owed 300, and the major is fixed, so rows built here
    // differ only in grade, number, name, amounts and dates.
    return QStringList{grade, number, name, "计算机", semester, date} + amounts;
}

// The seven texts of a row, as the boxes take them (the dates left out).
QStringList textsOf(QStringList row)
{
    // Index 5 goes before index 4 so the second removal still hits the semester; e.g. from [grade,
    // number, name, major, semester, date, due, paid, owed], removing 5 drops the date and
    // removing 4 then drops the semester, leaving the seven box texts.
    row.removeAt(5);
    row.removeAt(4);
    return row;
}

// Reads the seven entry boxes through the two-argument support helper.
QStringList boxTexts(QWidget *screen)
{
    return boxTexts(screen, Boxes);
}

// DTPicker1 carries the 学期 field and DTPicker2 the 日期 field, as the modification data rows show.
QDateEdit *picker(QWidget *screen, const char *name)
{
    return control<QDateEdit>(screen, name);
}

// Fills both condition rows (field, operator, value), chooses "AND", "OR" or no
// connector and presses "查询".
void runQuery(QWidget *screen, const QStringList &rows, const QString &connector)
{
    // rows holds six texts: field, operator and value of condition 1, then the same for condition
    // 2.
    typeInto(screen, {"Combo1", "Combo2", "Text1", "Combo3", "Combo4", "Text4"}, rows);
    // An empty connector leaves both option buttons unchecked, which the refusal tests rely on.
    if (!connector.isEmpty())
        press(screen, connector == "AND" ? "Option5" : "Option6");
    press(screen, "Command1");
}

// Three payments of grade 2004 and one of 2005; grid order 2004001, 2004002, 2004003, 2005001.
void fourPayments(TestDb &db)
{
    // Inserted first so stored order and grid order differ: Stored row 0 is 2005001, while grid
    // row 0 of a screen listing by grade is 2004001, hence the clicked + 1 offsets below.
    db.insertRow(Fees, payment("2005", "2005001", "赵六"));
    db.insertRow(Fees, payment("2004", "2004001", "张三"));
    // Amounts 1500/1500/0 set this payment apart, so the texts copied by a click on grid row 1 can
    // be told from its neighbours'.
    db.insertRow(Fees, payment("2004", "2004002", "李四", {"1500", "1500", "0"}));
    db.insertRow(Fees, payment("2004", "2004003", "王五"));
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name without the suffix.
class TestFees : public QObject
{
    Q_OBJECT
private slots:
    void screensAsLaidOut_data();
    void screensAsLaidOut();
    void menuCommandsOpenTheScreens();

    // entry screen
    void addStoresWhatWasTyped_data();
    void addStoresWhatWasTyped();
    void duplicateIsGradeAndNumberTrimmed_data();
    void duplicateIsGradeAndNumberTrimmed();
    void requiredInputs_data();
    void requiredInputs();
    void clickCopiesTheTextsAndEnablesDelete();
    void deleteActsOnTheClickedPayment_data();
    void deleteActsOnTheClickedPayment();

    // query screen
    void queryStatements_data();
    void queryStatements();
    void queryRefusals_data();
    void queryRefusals();
    void queryHandsOverAndTheRowsMatch_data();
    void queryHandsOverAndTheRowsMatch();

    // modification screen
    void modifyRewritesTheClickedPayment_data();
    void modifyRewritesTheClickedPayment();
    void modifyTouchesOnlyTheChosenPayment_data();
    void modifyTouchesOnlyTheChosenPayment();
    void modifyWritesNothing_data();
    void modifyWritesNothing();
    void modifyAnsweredNoResetsAndBackReturns();

    // fee statistics and report
    void statisticsReportShowsEnteredPayments();

    // Receipts
    void receiptOfTheClickedPaymentAndItsReprint_data();
    void receiptOfTheClickedPaymentAndItsReprint();
    void receiptRefusedUnlessTheAmountsAreSums_data();
    void receiptRefusedUnlessTheAmountsAreSums();
    void receiptPdfIsSearchable();
    void receiptButtonNeedsTheRightToEnterPayments();
    void changingOrDeletingAPaymentVoidsItsReceipt_data();
    void changingOrDeletingAPaymentVoidsItsReceipt();
    void registerListsEveryNumberAndReprintsVoidedOnes();

    // two clerks on one database
    void aPaymentChangedElsewhereIsNotOverwritten_data();
    void aPaymentChangedElsewhereIsNotOverwritten();
};

// --- layout ---------------------------------------------------------------------------------

void TestFees::screensAsLaidOut_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("captions"); // control=caption
    // Object names in the order focus is expected to pass through them.
    QTest::addColumn<QStringList>("tabOrder");

    // Captions shared by the entry and modification screens; each entry is "control=caption".
    const QStringList inputs{"Label1=年级：", "Label2=学号：", "Label3=姓名：", "Label4=专业：", "Label5=学期：",
                             "Label6=日期：", "Frame1=交费情况", "Label7=本学期应交费用：", "Label8=元",
                             "Label9=实际交费：", "Label10=元", "Label11=本次欠费：", "Label12=元"};
    // Focus order shared by both grid screens; only the buttons after cmdShouJu differ.
    const QStringList boxes{"Text1", "Text2", "Text3", "Text4", "DTPicker1", "DTPicker2", "Text7", "Text8", "Text9",
                            "DataGrid1"};
    // On the entry screen Command2 is 删除 and Command3 退出.
    QTest::newRow("entry") << "Frm_AddStruJF" << "学生交费增加"
                           << inputs + QStringList{"Command1=增加", "Command2=删除", "Command3=退出", "cmdShouJu=打印收据"}
                           << boxes + QStringList{"cmdShouJu", "Command1", "Command2", "Command3"};
    // On the modification screen Command2 is 退出 and Command3 返回, so focus reaches Command3 before
    // Command2.
    QTest::newRow("modification") << "Frm_UpdateStruJF" << "学生交费修改"
                                  << inputs + QStringList{"Command1=修改", "Command2=退出", "Command3=返回",
                                                          "cmdShouJu=打印收据"}
                                  << boxes + QStringList{"cmdShouJu", "Command1", "Command3", "Command2"};
    // The query screen has no boxes for payment fields and no grid, only two condition rows, the
    // connectors and two buttons.
    QTest::newRow("query") << "Frm_FindStruJF" << "学生交费查询"
                           << QStringList{"Frame2=按查询类别", "Label1=查询类别1：", "Label4=运算符：", "Label5=条件1：",
                                          "Label6=查询类别2：", "Label7=运算符：", "Label8=条件2：", "Option5=AND",
                                          "Option6=OR", "Command1=查询", "Command3=退出"}
                           << QStringList{"Combo1", "Combo2", "Text1", "Combo3", "Combo4", "Text4", "Option5",
                                          "Option6", "Command1", "Command3"};
}

void TestFees::screensAsLaidOut()
{
    QFETCH(QString, screen);
    QFETCH(QString, title);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, tabOrder);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Fees, payment("2005", "2005001", "赵六"));
    db.insertRow(Fees, payment("2004", "2004001", "张三"));
    // The grade-2005 statement only matters to screens that take one; the entry screen ignores it
    // and lists every payment.
    const std::unique_ptr<ui::Screen> form = makeScreen(screen, Statement(Head + "年级 = ?", {"2005"}));
    showActive(*form);

    QCOMPARE(form->objectName(), screen);
    QCOMPARE(form->windowTitle(), title);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(form->minimumSize(), form->maximumSize());
    for (const QString &entry : captions) {
        // section('=', 0, 0) takes the name before the first '=', section('=', 1) everything after
        // it.
        QWidget *widget = control(form.get(), entry.section('=', 0, 0));
        QString shown;
        // Labels, buttons and group boxes are tried in turn; a control of another type leaves
        // shown empty and fails the caption comparison.
        if (auto *label = qobject_cast<QLabel *>(widget))
            shown = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            shown = button->text();
        else if (auto *frame = qobject_cast<QGroupBox *>(widget))
            shown = frame->title();
        QCOMPARE(shown, entry.section('=', 1));
        QCOMPARE(widget->font().family(), QStringLiteral("宋体"));
        QCOMPARE(widget->font().pointSizeF(), 10.5);
        // Nothing is cut: the caption fits its control and the control lies inside the window.
        QVERIFY2(widget->fontMetrics().horizontalAdvance(shown) < widget->width(), qPrintable(entry));
        QVERIFY2(form->rect().contains(QRect(widget->mapTo(form.get(), QPoint()), widget->size())), qPrintable(entry));
    }
    // The focus chain walked through the listed controls must come back in exactly the listed
    // order.
    QCOMPARE(tabChain(form.get(), tabOrder), tabOrder);
    // A QDateEdit holds its own QLineEdit showing the date, so line edits whose parent is a date
    // edit are exempt from the emptiness check.
    for (QLineEdit *edit : form->findChildren<QLineEdit *>())
        QVERIFY2(edit->text().isEmpty() || edit->parent()->inherits("QDateEdit"), qPrintable(edit->objectName()));
    for (QDateEdit *date : form->findChildren<QDateEdit *>())
        QCOMPARE(date->date(), Initial);

    // Checks that apply only to the query screen's combos and connector options.
    if (screen == "Frm_FindStruJF") {
        const QStringList fields{"年级", "学号", "姓名", "专业", "实际交费", "本次欠费"};
        for (const char *name : {"Combo1", "Combo2", "Combo3", "Combo4"}) {
            auto *combo = control<QComboBox>(form.get(), name);
            QVERIFY(combo->isEditable());
            QCOMPARE(combo->currentText(), QString());
            QCOMPARE(combo->font().pointSizeF(), 12.0);
            // Combo2 and Combo4 offer only "=", so "like" is typed by hand in the query tests; the
            // field lists lack 本学期应交费用, which queryStatements also types by hand.
            QCOMPARE(comboItems(combo), QByteArray(name).endsWith('2') || QByteArray(name).endsWith('4')
                                            ? QStringList{"="} : fields);
        }
        for (const char *option : {"Option5", "Option6"}) {
            QVERIFY(!control<QAbstractButton>(form.get(), option)->isChecked());
            QVERIFY(control<QAbstractButton>(form.get(), option)->font().bold());
        }
        // 退出 closes the query screen; every branch ends with the window hidden and no follow-up
        // screen.
        press(form.get(), "Command3");
    } else {
        QCOMPARE(gridOf(form.get())->fieldNames(), schema::fieldsOf(Fees));
        const bool entry = screen == "Frm_AddStruJF";
        // The entry screen lists every payment by grade, the modification screen the query's rows.
        QCOMPARE(shownKeys(form.get()), entry ? QStringList({"2004|2004001", "2005|2005001"})
                                              : QStringList{"2005|2005001"});
        // 删除 stays disabled on the entry screen until a row is clicked; on the modification screen
        // Command2 is 退出 and enabled from the start.
        QCOMPARE(control<QPushButton>(form.get(), "Command2")->isEnabled(), !entry);
        press(form.get(), entry ? "Command3" : "Command2");
    }
    QVERIFY(!form->isVisible());
    // Leaving by the exit button opens no next screen, unlike 查询 on the query screen.
    QVERIFY(!form->takeNext());
    // Opening and closing a screen shows no message.
    QVERIFY(prompter.shown().isEmpty());
}

void TestFees::menuCommandsOpenTheScreens()
{
    TestDb db;
    // runCommand returns the object name and title of the screen a menu command opened.
    QCOMPARE(runCommand("Mun_AddJiaoF"), QStringList({"Frm_AddStruJF", "学生交费增加"}));
    QCOMPARE(runCommand("Mun_FindJiaoF"), QStringList({"Frm_FindStruJF", "学生交费查询"}));
}

// --- entry screen ---------------------------------------------------------------------------

void TestFees::addStoresWhatWasTyped_data()
{
    QTest::addColumn<QStringList>("typed"); // the seven text boxes
    QTest::addColumn<QDate>("semester"); // null: picker untouched
    // The new row in Stored field order.
    QTest::addColumn<QStringList>("stored");

    // With the pickers untouched both 学期 and 日期 take the Initial date.
    QTest::newRow("untouched pickers") << QStringList{"2004", "2004001", "张三", "计算机", "1500", "1200", "300"}
                                       << QDate()
                                       << payment("2004", "2004001", "张三", {"1500", "1200", "300"}, "2004-05-11",
                                                  "2004-05-11");
    // Nothing is derived: due 1500 minus paid 1000 would give 500, yet the typed 0 is stored.
    QTest::newRow("owed not derived") << QStringList{"2004", "2004001", "张三", "计算机", "1500", "1000", "0"}
                                      << QDate(2004, 9, 1)
                                      << payment("2004", "2004001", "张三", {"1500", "1000", "0"}, "2004-09-01",
                                                 "2004-05-11");
    // Texts that are not numbers are accepted and stored verbatim.
    QTest::newRow("amounts that are no numbers")
        << QStringList{"2004", "2004001", "张三", "计算机", "一千五", "12o", "1,200.50"} << QDate()
        << payment("2004", "2004001", "张三", {"一千五", "12o", "1,200.50"}, "2004-05-11", "2004-05-11");
    // Blanks are kept and quote characters end up as data; the table still holds exactly two rows
    // afterwards.
    QTest::newRow("blanks and quotes as typed")
        << QStringList{" 2004 ", "2004001 ", "O'Brien", "'; drop table 交费表; --", " 1500", "0 ", "1500"} << QDate()
        << QStringList{" 2004 ", "2004001 ", "O'Brien", "'; drop table 交费表; --", "2004-05-11", "2004-05-11", " 1500",
                       "0 ", "1500"};
}

void TestFees::addStoresWhatWasTyped()
{
    QFETCH(QStringList, typed);
    QFETCH(QDate, semester);
    QFETCH(QStringList, stored);
    TestDb db;
    FakePrompter prompter;
    // One payment before the add, so the grid grows from one row to two.
    db.insertRow(Fees, payment("2005", "2005001", "赵六"));
    Frm_AddStruJF screen;
    showActive(screen);
    typeInto(&screen, Boxes, typed);
    // Only the semester picker ever changes here; the date picker stays at Initial in every row.
    if (semester.isValid())
        picker(&screen, "DTPicker1")->setDate(semester);
    press(&screen, "Command1");

    // Exactly one message, with default buttons and title.
    QCOMPARE(prompter.shown(), QList<Prompt>({{"添加成功!"}}));
    QCOMPARE(db.rows(Stored).size(), 2);
    QCOMPARE(db.rows(Stored).last(), stored);
    // Listed by grade, the boxes emptied, the pickers keep their dates.
    QVERIFY(shownRows(gridOf(&screen)).contains(stored.join('|')));
    QCOMPARE(shownRows(gridOf(&screen)).size(), 2);
    QCOMPARE(boxTexts(&screen), NoTexts);
    QCOMPARE(picker(&screen, "DTPicker1")->date(), semester.isValid() ? semester : Initial);
    // After an add 删除 stays disabled.
    QVERIFY(!control<QPushButton>(&screen, "Command2")->isEnabled());
}

void TestFees::duplicateIsGradeAndNumberTrimmed_data()
{
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("refused");

    // A payment counts as a duplicate by grade and number alone.
    QTest::newRow("same grade and number") << "2004" << "2004001" << true;
    // Blanks around grade and number are trimmed before the comparison, so this pair matches
    // 2004/2004001.
    QTest::newRow("pair typed with blanks") << " 2004 " << "2004001  " << true;
    // The same number in another grade is a separate payment and is accepted.
    QTest::newRow("same number, other grade") << "2005" << "2004001" << false;
    QTest::newRow("same grade, other number") << "2004" << "2004002" << false;
}

void TestFees::duplicateIsGradeAndNumberTrimmed()
{
    QFETCH(QString, grade);
    QFETCH(QString, number);
    QFETCH(bool, refused);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Fees, payment("2004", "2004001", "张三"));
    Frm_AddStruJF screen;
    showActive(screen);
    // Another name, semester and date do not make it another payment.
    picker(&screen, "DTPicker1")->setDate(QDate(2005, 2, 20));
    // The typed name, amounts and picked semester all differ from the stored row; only grade and
    // number decide whether the add is refused with the given message.
    checkAddition(&screen, prompter, db, {Boxes, Stored, "该生已经交费，请重新输入！"},
                  {grade, number, "张叁", "计算机", "1600", "1600", "0"}, refused);
}

void TestFees::requiredInputs_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("blank");
    QTest::addColumn<QString>("message");

    // Seven boxes times two buttons gives fourteen rows.
    for (int box = 0; box < Boxes.size(); ++box) {
        QTest::addRow("增加, %s", qPrintable(Boxes.at(box))) << "Command1" << box << NotFilled;
        QTest::addRow("删除, %s", qPrintable(Boxes.at(box))) << "Command2" << box << DeleteNotFilled;
    }
}

void TestFees::requiredInputs()
{
    QFETCH(QString, button);
    QFETCH(int, blank);
    QFETCH(QString, message);
    TestDb db;
    FakePrompter prompter;
    const QStringList row = payment("2004", "2004001", "张三");
    db.insertRow(Fees, row);
    Frm_AddStruJF screen;
    showActive(screen);
    clickRow(gridOf(&screen), 0); // enables "删除" and fills every box
    // Two blanks rather than an empty string, so the check must trim before it refuses.
    type(&screen, Boxes.at(blank), "  ");
    // Moved so the test can show a refusal leaves the picker where it was.
    picker(&screen, "DTPicker2")->setDate(QDate(2004, 9, 5));
    const QStringList before = boxTexts(&screen);
    press(&screen, button);

    QCOMPARE(prompter.shown(), QList<Prompt>({{message}}));
    // The one stored payment is neither duplicated nor deleted.
    QCOMPARE(db.rows(Stored), QList<QStringList>({row}));
    QCOMPARE(boxTexts(&screen), before);
    // The date picker keeps the value set before the refusal.
    QCOMPARE(picker(&screen, "DTPicker2")->date(), QDate(2004, 9, 5));
}

void TestFees::clickCopiesTheTextsAndEnablesDelete()
{
    TestDb db;
    FakePrompter prompter;
    fourPayments(db);
    // A row written by another program, without amounts.
    db.insert(Fees, {{"年级", "2006"}, {"学号", "2006001"}, {"姓名", "钱七"}, {"专业", "英语"}});
    Frm_AddStruJF screen;
    showActive(screen);
    // The grid orders by grade, giving rows 2004001, 2004002, 2004003, 2005001, 2006001, so row 1
    // is 2004002.
    clickRow(gridOf(&screen), 1);

    QCOMPARE(boxTexts(&screen), textsOf(payment("2004", "2004002", "李四", {"1500", "1500", "0"})));
    // The dates are not copied; the pickers keep theirs.
    QCOMPARE(picker(&screen, "DTPicker1")->date(), Initial);
    QCOMPARE(picker(&screen, "DTPicker2")->date(), Initial);
    QVERIFY(control<QPushButton>(&screen, "Command2")->isEnabled());
    // Row 4 is the 2006 payment; its unset amounts come back as empty box texts.
    clickRow(gridOf(&screen), 4);
    QCOMPARE(boxTexts(&screen), QStringList({"2006", "2006001", "钱七", "英语", "", "", ""}));
}

void TestFees::deleteActsOnTheClickedPayment_data()
{
    QTest::addColumn<int>("clicked"); // grid row; -1: none since the last refresh
    QTest::addColumn<QStringList>("typed"); // grade and number over the copied ones; null: as copied
    QTest::addColumn<bool>("twin"); // a second payment of 2004/2004002 stored
    QTest::addColumn<Answer>("answer");
    // The one message expected after pressing 删除.
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("remaining"); // stored order

    // Rows expecting this text reach the confirmation; the others are refused before any question.
    const QString question = DeleteQuestion.text;
    const QString notFound = QStringLiteral("没有找到要删除的记录！");
    // Keys in stored order, the 2005 payment first.
    const QStringList all{"2005|2005001", "2004|2004001", "2004|2004002", "2004|2004003"};
    // Two null strings leave grade and number as the click copied them.
    const QStringList as{QString(), QString()};
    QTest::newRow("second of three in a grade") << 1 << as << false << Answer::Yes << question
                                                << QStringList{"2005|2005001", "2004|2004001", "2004|2004003"};
    QTest::newRow("first of three in a grade") << 0 << as << false << Answer::Yes << question
                                               << QStringList{"2005|2005001", "2004|2004002", "2004|2004003"};
    QTest::newRow("answered No") << 1 << as << false << Answer::No << question << all;
    // The clicked payment only while it has the grade and number typed; else the one that has.
    QTest::newRow("grade changed after the click") << 0 << QStringList{"2005", QString()} << false << Answer::Yes
                                                   << notFound << all;
    // Grade 2004 kept from the click and number 2004002 typed, so 2004002 is deleted rather than
    // the clicked 2004001.
    QTest::newRow("number changed to another payment's") << 0 << QStringList{QString(), "2004002"} << false
                                                         << Answer::Yes << question
                                                         << QStringList{"2005|2005001", "2004|2004001", "2004|2004003"};
    // Blanks around the clicked payment's own grade and number still match it.
    QTest::newRow("blanks typed around the clicked one's") << 1 << QStringList{" 2004 ", "2004002 "} << false
                                                           << Answer::Yes << question
                                                           << QStringList{"2005|2005001", "2004|2004001", "2004|2004003"};
    // Without a click grade and number alone pick the payment.
    QTest::newRow("none clicked, one payment of grade and number")
        << -1 << QStringList{"2004", "2004003"} << false << Answer::Yes << question
        << QStringList{"2005|2005001", "2004|2004001", "2004|2004002"};
    // Two payments share 2004/2004002, so neither is deleted and the twin stays at the end of the
    // stored order.
    QTest::newRow("none clicked, a payment and its twin") << -1 << QStringList{"2004", "2004002"} << true
                                                          << Answer::Yes << Several << all + QStringList{"2004|2004002"};
    // Grade 2005 holds a single payment, but its number differs, so it is not taken.
    QTest::newRow("none clicked, the grade's only payment is another's")
        << -1 << QStringList{"2005", "2000001"} << false << Answer::Yes << notFound << all;
    QTest::newRow("none clicked, the grade's only payment")
        << -1 << QStringList{"2005", "2005001"} << false << Answer::Yes << question
        << QStringList{"2004|2004001", "2004|2004002", "2004|2004003"};
    // Without a click the trailing blank in "2005 " makes the grade match nothing.
    QTest::newRow("grade not trimmed") << -1 << QStringList{"2005 ", "2005001"} << false << Answer::Yes << notFound
                                       << all;
    QTest::newRow("no payment of the grade") << -1 << QStringList{"1999", "2005001"} << false << Answer::Yes
                                             << notFound << all;
}

void TestFees::deleteActsOnTheClickedPayment()
{
    QFETCH(int, clicked);
    QFETCH(QStringList, typed);
    QFETCH(bool, twin);
    QFETCH(Answer, answer);
    QFETCH(QString, prompt);
    QFETCH(QStringList, remaining);
    TestDb db;
    FakePrompter prompter;
    fourPayments(db);
    if (twin)
        db.insertRow(Fees, payment("2004", "2004002", "李肆"));
    Frm_AddStruJF screen;
    showActive(screen);
    // Every case clicks once so that 删除 becomes enabled; the none-clicked cases click row 0 and
    // then lose the choice.
    clickRow(gridOf(&screen), clicked >= 0 ? clicked : 0);
    if (clicked < 0) {
        // "删除" is enabled by an earlier click; the list was shown afresh since, with no row chosen.
        prompter.script({Answer::No});
        press(&screen, "Command2");
        prompter.clear();
        QVERIFY(!gridOf(&screen)->clickedId());
        // The refresh emptied the boxes; the last five are filled so only grade and number decide,
        // and those two are typed next.
        typeInto(&screen, Boxes, QStringList{"", "", "某", "某专业", "1", "1", "0"});
    }
    // Only the first two boxes, grade and number; a null entry keeps the current text.
    for (int box = 0; box < 2; ++box) {
        if (!typed.at(box).isNull())
            type(&screen, Boxes.at(box), typed.at(box));
    }
    // Taken so refused cases can show the boxes were left as they were.
    const QStringList before = boxTexts(&screen);
    prompter.script({answer});
    press(&screen, "Command2");

    QCOMPARE(prompter.texts(), QStringList{prompt});
    // db.keys joins grade and number of each stored row with '|'.
    QCOMPARE(db.keys(Stored), remaining);
    // The grid row count follows the stored rows whether or not the list was refreshed.
    QCOMPARE(shownRows(gridOf(&screen)).size(), remaining.size());
    if (prompt == DeleteQuestion.text) {
        // Whatever the answer: the list afresh, the boxes empty, "删除" still enabled.
        QCOMPARE(prompter.last(), DeleteQuestion);
        QCOMPARE(boxTexts(&screen), NoTexts);
        QVERIFY(control<QPushButton>(&screen, "Command2")->isEnabled());
    } else {
        QCOMPARE(prompter.last(), Prompt{prompt});
        QCOMPARE(boxTexts(&screen), before);
    }
}

// --- query screen ---------------------------------------------------------------------------

void TestFees::queryStatements_data()
{
    QTest::addColumn<QStringList>("rows"); // field, operator, value of both rows
    QTest::addColumn<QString>("connector");
    QTest::addColumn<QString>("sql");
    // Bound values in the order of their placeholders.
    QTest::addColumn<QVariantList>("values");

    // Each "=" condition becomes "field = ?" with its value bound; AND joins them in lower case.
    QTest::newRow("年级 and 学号") << QStringList{"年级", "=", "2004", "学号", "=", "2004002"} << "AND"
                                  << Head + "年级 = ? and 学号 = ?" << QVariantList{"2004", "2004002"};
    // "like" becomes instr(field, ?) <> 0 with the value trimmed, " 03 " to "03"; OR joins in
    // lower case.
    QTest::newRow("like on 学号, OR") << QStringList{"学号", "like", " 03 ", "本次欠费", "=", "0"} << "OR"
                                      << Head + "instr(学号, ?) <> 0 or 本次欠费 = ?" << QVariantList{"03", "0"};
    // Only condition 2 is filled, so the chosen connector is ignored and no "and" leads the
    // clause.
    QTest::newRow("only condition 2, AND chosen") << QStringList{"", "", "", "实际交费", "=", "1500"} << "AND"
                                                  << Head + "实际交费 = ?" << QVariantList{"1500"};
    // The operator " like " is recognised despite its blanks; condition 2 has no operator and is
    // dropped though field and value are filled, and the clause keeps a trailing blank.
    QTest::newRow("only condition 1, no connector") << QStringList{"姓名", " like ", "张", "专业", "", "计算机"} << ""
                                                    << Head + "instr(姓名, ?) <> 0 " << QVariantList{"张"};
    // A field absent from the combo list but present in 交费表 is accepted when typed.
    QTest::newRow("field typed by hand") << QStringList{"本学期应交费用", "=", "1500", "", "", ""} << ""
                                         << Head + "本学期应交费用 = ?" << QVariantList{"1500"};
    // "LIKE" in capitals is recognised as like.
    QTest::newRow("like in capitals") << QStringList{"学号", "LIKE", "03", "", "", ""} << ""
                                      << Head + "instr(学号, ?) <> 0 " << QVariantList{"03"};
}

void TestFees::queryStatements()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, connector);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    FakePrompter prompter;
    Frm_FindStruJF screen(1);
    showActive(screen);
    runQuery(&screen, rows, connector);

    // The statement handed over must equal the expected text and values.
    checkHandedOver(screen, prompter, Statement(sql, values));
}

void TestFees::queryRefusals_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("connector");
    QTest::addColumn<QString>("message");

    const QString noCondition = QStringLiteral("请输入查询条件！");
    const QString unknown = QStringLiteral("查询类别不存在，请重新选择！");
    // Six empty strings: nothing typed at all.
    QTest::newRow("nothing") << QStringList(6) << "AND" << noCondition;
    // A ">" in condition 2 refuses the query though condition 1 is valid.
    QTest::newRow("an operator not understood") << QStringList{"学号", "like", "03", "姓名", ">", "张三"} << "AND"
                                                << QStringLiteral("不能使用运算符“>”，请使用“=”或“like”！");
    // A like whose value is only blanks counts as no condition.
    QTest::newRow("like with a blank value") << QStringList{"姓名", "Like", " ", "学号", "=", "1001"} << "AND"
                                             << noCondition;
    // Two complete conditions need a connector.
    QTest::newRow("no connector") << QStringList{"年级", "=", "2004", "学号", "=", "2004001"} << ""
                                  << QStringLiteral("请选择连接方式！");
    // A name that is not a column of 交费表.
    QTest::newRow("unknown field") << QStringList{"交费", "=", "1500", "", "", ""} << "" << unknown;
    QTest::newRow("empty field") << QStringList{"", "", "", "", "=", "2004"} << "" << unknown;
    // Text that reads like SQL in the field combo gets the same unknown-field refusal.
    QTest::newRow("SQL as field") << QStringList{"年级 = 年级 or 1", "like", "x", "", "", ""} << "" << unknown;
}

void TestFees::queryRefusals()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, connector);
    QFETCH(QString, message);
    FakePrompter prompter;
    Frm_FindStruJF screen(1);
    showActive(screen);
    runQuery(&screen, rows, connector);

    // Refusals carry the title 警告.
    checkQueryRefused(screen, prompter, {message, "警告"});
    // After a refusal the six texts stay as typed.
    QCOMPARE(boxTexts(&screen, {"Combo1", "Combo2", "Text1", "Combo3", "Combo4", "Text4"}), rows);
}

void TestFees::queryHandsOverAndTheRowsMatch_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("connector");
    QTest::addColumn<QStringList>("shown"); // 年级|学号 in stored order

    // like matches the value anywhere in the number: 2004003, 2003001 and 2005030 contain "03",
    // 2004001 and 2004002 do not.
    QTest::newRow("like 03 on 学号") << QStringList{"学号", "like", "03", "", "", ""} << ""
                                     << QStringList{"2004|2004003", "2003|2003001", "2005|2005030"};
    // "=" needs the whole number, so only 2004003.
    QTest::newRow("= is exact") << QStringList{"学号", "=", "2004003", "", "", ""} << ""
                                << QStringList{"2004|2004003"};
    // Grade 2004 and a number containing "3": of 2004001, 2004002 and 2004003 only the last.
    QTest::newRow("年级 and 学号") << QStringList{"年级", "=", "2004", "学号", "like", "3"} << "AND"
                                  << QStringList{"2004|2004003"};
    // Owed 0 picks 2004002, grade 2003 picks 2003001; shown in stored order.
    QTest::newRow("amount or grade") << QStringList{"本次欠费", "=", "0", "年级", "=", "2003"} << "OR"
                                     << QStringList{"2004|2004002", "2003|2003001"};
}

void TestFees::queryHandsOverAndTheRowsMatch()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, connector);
    QFETCH(QStringList, shown);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Fees, payment("2004", "2004001", "张三"));
    db.insertRow(Fees, payment("2004", "2004002", "李四", {"1500", "1500", "0"}));
    db.insertRow(Fees, payment("2004", "2004003", "王五"));
    db.insertRow(Fees, payment("2003", "2003001", "赵六"));
    db.insertRow(Fees, payment("2005", "2005030", "钱七"));
    Frm_FindStruJF query(1);
    showActive(query);
    runQuery(&query, rows, connector);
    // The query screen hides after handing over, and the next screen is a modification screen
    // listing the matching rows.
    QVERIFY(!query.isVisible());
    const std::unique_ptr<QDialog> opened = openNext(query);
    QVERIFY(qobject_cast<Frm_UpdateStruJF *>(opened.get()));
    QCOMPARE(shownKeys(opened.get()), shown);
    QVERIFY(prompter.shown().isEmpty());
}

// --- modification screen --------------------------------------------------------------------

void TestFees::modifyRewritesTheClickedPayment_data()
{
    QTest::addColumn<int>("clicked"); // row of the query's grid: 2004001, 2004002, 2004003
    QTest::addColumn<QStringList>("typed"); // Text2 to Text4 and Text7 to Text9 over the copied row
    QTest::addColumn<QDate>("semester"); // typed into DTPicker1; null: picker untouched
    QTest::addColumn<QDate>("date"); // typed into DTPicker2; null: picker untouched
    QTest::addColumn<QStringList>("stored"); // the clicked payment afterwards

    // Grid row 1 is 2004002; the grade stays from the click and the untouched pickers keep the
    // clicked row's dates.
    QTest::newRow("second of the grade, untouched pickers")
        << 1 << QStringList{"2004012", "李思", "软件", "1500", "1000", "100"} << QDate() << QDate()
        << QStringList{"2004", "2004012", "李思", "软件", "2004-09-01", "2004-09-05", "1500", "1000", "100"};
    // Picking only the semester changes 学期; 日期 keeps the clicked row's value.
    QTest::newRow("first of the grade, amounts as typed")
        << 0 << QStringList{"2004001", "张三", "计算机", "1500", "12o", "一百"} << QDate(2005, 2, 20) << QDate()
        << payment("2004", "2004001", "张三", {"1500", "12o", "一百"}, "2005-02-20", "2004-09-05");
    // A leading blank in the number is stored as typed.
    QTest::newRow("blanks and quotes as typed")
        << 2 << QStringList{" 2004003", "O'Brien", "'--", " 1500 ", "0", "0"} << QDate() << QDate()
        << QStringList{"2004", " 2004003", "O'Brien", "'--", "2004-09-01", "2004-09-05", " 1500 ", "0", "0"};
    // The clicked payment holds 2004-09-01 and 2004-09-05; each picker goes to its own field.
    QTest::newRow("both dates typed") << 1 << QStringList{"2004002", "李四", "计算机", "1500", "1500", "0"}
                                      << QDate(2005, 2, 20) << QDate(2005, 3, 7)
                                      << payment("2004", "2004002", "李四", {"1500", "1500", "0"}, "2005-02-20",
                                                 "2005-03-07");
}

void TestFees::modifyRewritesTheClickedPayment()
{
    QFETCH(int, clicked);
    QFETCH(QStringList, typed);
    QFETCH(QDate, semester);
    QFETCH(QDate, date);
    QFETCH(QStringList, stored);
    TestDb db;
    FakePrompter prompter;
    fourPayments(db);
    // Stored row clicked + 1 is replaced because the 2005 payment precedes the three grade-2004
    // rows in stored order.
    QList<QStringList> expected = db.rows(Stored);
    expected[clicked + 1] = stored;
    // A flag of 1 lets the screen write; modifyWritesNothing shows 0 refusing every change.
    Frm_UpdateStruJF screen(Statement(Head + "年级 = ?", {"2004"}), 1);
    showActive(screen);
    QCOMPARE(shownKeys(&screen), QStringList({"2004|2004001", "2004|2004002", "2004|2004003"}));

    // The click copies the whole row, its dates too.
    clickRow(gridOf(&screen), clicked);
    QCOMPARE(boxTexts(&screen), textsOf(db.rows(Stored).at(clicked + 1)));
    QCOMPARE(picker(&screen, "DTPicker1")->date(), QDate(2004, 9, 1));
    QCOMPARE(picker(&screen, "DTPicker2")->date(), QDate(2004, 9, 5));
    typeInto(&screen, Boxes.mid(1), typed);
    if (semester.isValid())
        type(&screen, "DTPicker1", semester.toString(Qt::ISODate));
    if (date.isValid())
        type(&screen, "DTPicker2", date.toString(Qt::ISODate));
    prompter.script({Answer::Yes});
    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({ModifyQuestion}));
    QCOMPARE(db.rows(Stored), expected);
    // The grid lists every payment; the boxes are empty, the pickers keep their dates.
    QCOMPARE(shownRows(gridOf(&screen)).size(), 4);
    QVERIFY(shownRows(gridOf(&screen)).contains(stored.join('|')));
    QCOMPARE(boxTexts(&screen), NoTexts);
    // DTPicker1 ends at the typed semester or at the clicked row's semester.
    QCOMPARE(picker(&screen, "DTPicker1")->date(), semester.isValid() ? semester : QDate(2004, 9, 1));
}

void TestFees::modifyTouchesOnlyTheChosenPayment_data()
{
    addModifyColumns(); // grid rows 张三, 王五, 李四
    // Only the confirmation is expected.
    const QStringList changed{ModifyQuestion.text};
    // The duplicate refusal comes after the confirmation has been answered.
    const QStringList twin{ModifyQuestion.text, "该生已经交费，请重新输入！"};
    // 王五's payment has no semester, a date the pickers cannot show and a major longer than a
    // text box holds by default.
    QTest::newRow("an amount of the row without dates") << QList<int>{0, 1} << QStringList{"Text8=1400"} << changed
                                                        << QStringList{"1:实际交费=1400"};
    // The picked semester fills the row's empty 学期.
    QTest::newRow("a semester picked for it") << QList<int>{0, 1} << QStringList{"DTPicker1=2005-02-20"} << changed
                                              << QStringList{"1:学期=2005-02-20"};
    // With nothing changed the confirmation still appears and the stored rows stay equal.
    QTest::newRow("nothing changed") << QList<int>{1} << QStringList{} << changed << QStringList{};
    // The last of the clicks decides: grid row 0 is 张三, stored index 0.
    QTest::newRow("the amount of a dated row") << QList<int>{1, 0} << QStringList{"Text9=0"} << changed
                                               << QStringList{"0:本次欠费=0"};
    // The grade is never changed here: typed over the clicked payment's, the clerk is told
    // before the question, and nothing is written.
    QTest::newRow("grade typed over the click")
        << QList<int>{0} << QStringList{"Text1=2004", "Text8=1000"}
        << QStringList{"本窗口不能修改年级：所选记录的年级是“2005”，您输入的是“2004”。请把年级改回“2005”后再修改。"}
        << QStringList{};
    // The retyped grade equals the clicked one after trimming, so the change goes through.
    QTest::newRow("grade typed again with blanks") << QList<int>{0} << QStringList{"Text1= 2005 ", "Text8=1000"}
                                                   << changed << QStringList{"0:实际交费=1000"};
    // Number 1003 is already paid in grade 2005, so the change is refused after the question.
    QTest::newRow("number paid in the grade already") << QList<int>{0} << QStringList{"Text2=1003"} << twin
                                                      << QStringList{};
    // Blanks around the number are trimmed before the duplicate check.
    QTest::newRow("the same number with blanks") << QList<int>{0} << QStringList{"Text2= 1003 "} << twin
                                                 << QStringList{};
    // 1002 exists only in grade 2004, so grade 2005 may use it.
    QTest::newRow("number paid in another grade only") << QList<int>{0} << QStringList{"Text2=1002"} << changed
                                                       << QStringList{"0:学号=1002"};
    // Without a click the grade's only payment, every field as shown.
    QTest::newRow("no click")
        << QList<int>{} << QStringList{"Text1=2004", "Text2=1002", "Text3=李四", "Text4=英语", "Text7=1600",
                                       "Text8=1600", "Text9=0"}
        << changed << QStringList{"2:专业=英语", "2:学期=2004-05-11", "2:日期=2004-05-11", "2:本学期应交费用=1600",
                                  "2:实际交费=1600"};
}

void TestFees::modifyTouchesOnlyTheChosenPayment()
{
    TestDb db;
    FakePrompter prompter;
    // Three payments in two grades.
    db.insertRow(Fees, payment("2005", "1001", "张三"));
    // db.insert leaves 学期 unset and stores 日期 as free text.
    db.insert(Fees, {{"年级", "2005"}, {"学号", "1003"}, {"姓名", "王五"}, {"专业", QString(40000, QChar(u'软'))},
                     {"日期", "2004年9月5日"}, {"本学期应交费用", "1500"}, {"实际交费", "1500"}, {"本次欠费", "0"}});
    db.insertRow(Fees, payment("2004", "1002", "李四", {"1500", "1500", "0"}));
    // Every row has a due of 1500, so all three are listed.
    Frm_UpdateStruJF screen(Statement(Head + "本学期应交费用 = ?", {"1500"}), 1);
    showActive(screen);
    runModifyCase(&screen, prompter, db, {Stored, schema::fieldsOf(Fees), Boxes, 1, {"DTPicker1", "DTPicker2"}});
}

void TestFees::modifyWritesNothing_data()
{
    // Flag 0 gets the permission refusal before any field check, even with empty boxes.
    QTest::addColumn<int>("adminFlag");
    QTest::addColumn<int>("clicked"); // -1: none
    QTest::addColumn<QStringList>("typed"); // the seven boxes, typed after the click
    QTest::addColumn<Prompt>("prompt");

    const QStringList change{"2004", "2004009", "某", "计算机", "1500", "1500", "0"};
    // A refusal with its own title, an OK button and an exclamation icon.
    const Prompt refused{"对不起，您没有这个权限！", "提示", ui::Buttons::Ok, ui::Icon::Exclamation};
    QTest::newRow("ordinary user, empty boxes") << 0 << -1 << NoTexts << refused;
    QTest::newRow("ordinary user, a row clicked") << 0 << 1 << change << refused;
    // Seven rows, each with a single blank in one box.
    for (int blank = 0; blank < Boxes.size(); ++blank) {
        QStringList typed = change;
        typed[blank] = " ";
        QTest::addRow("%s blank", qPrintable(Boxes.at(blank))) << 1 << 1 << typed << Prompt{ModifyNotFilled};
    }
    // Without a click more than one payment in grade 2004 gives Several, although no stored
    // payment has number 2004009.
    QTest::newRow("several of the grade, none clicked") << 1 << -1 << change << Prompt{Several};
    QStringList trailing = change;
    trailing[0] = "2005 ";
    // The trailing blank makes grade "2005 " match nothing.
    QTest::newRow("grade with a trailing blank") << 1 << -1 << trailing << Prompt{"没有找到要修改的记录！"};
}

void TestFees::modifyWritesNothing()
{
    QFETCH(int, adminFlag);
    QFETCH(int, clicked);
    QFETCH(QStringList, typed);
    QFETCH(Prompt, prompt);
    TestDb db;
    FakePrompter prompter;
    fourPayments(db);
    const QList<QStringList> before = db.rows(Stored);
    // The major statement matches all four payments.
    Frm_UpdateStruJF screen(Statement(Head + "专业 = ?", {"计算机"}), qint16(adminFlag));
    showActive(screen);
    if (clicked >= 0)
        clickRow(gridOf(&screen), clicked);
    typeInto(&screen, Boxes, typed);
    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({prompt}));
    QCOMPARE(db.rows(Stored), before);
    // Every refusal leaves the box texts as typed.
    QCOMPARE(boxTexts(&screen), typed);
    QCOMPARE(shownRows(gridOf(&screen)).size(), 4);
}

void TestFees::modifyAnsweredNoResetsAndBackReturns()
{
    TestDb db;
    FakePrompter prompter;
    fourPayments(db);
    const QList<QStringList> before = db.rows(Stored);
    // The statement selects only 2004002, yet after No the grid lists all four payments.
    Frm_UpdateStruJF screen(Statement(Head + "学号 = ?", {"2004002"}), 1);
    showActive(screen);
    clickRow(gridOf(&screen), 0);
    // An owed amount that would change the row if written.
    type(&screen, "Text9", "999");
    prompter.script({Answer::No});
    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({ModifyQuestion}));
    QCOMPARE(db.rows(Stored), before);
    // All the same: every payment listed in stored order, the boxes empty.
    QCOMPARE(shownKeys(&screen), db.keys(Stored));
    QCOMPARE(boxTexts(&screen), NoTexts);

    // 返回 is expected to open a new query screen.
    checkBackOpensAFreshQuery(screen, "Frm_FindStruJF");
}

// --- fee statistics and report --------------------------------------------------------------

void TestFees::statisticsReportShowsEnteredPayments()
{
    TestDb db;
    FakePrompter prompter;
    FakeViewer viewer;
    {
        // Scoped so the entry screen is gone before the statistics screen opens.
        Frm_AddStruJF entry;
        showActive(entry);
        typeInto(&entry, Boxes, {"2004", "2004001", "张三", "计算机", "1500", "1200", "300"});
        picker(&entry, "DTPicker1")->setDate(QDate(2004, 9, 1));
        press(&entry, "Command1");
        // The pickers keep their dates after the first add, so this payment also stores the picked
        // semester, as the report values show.
        typeInto(&entry, Boxes, {"2004", "2004002", "李四", "计算机", "1500", "12o", "一百"});
        press(&entry, "Command1");
    }
    QCOMPARE(prompter.texts(), QStringList({"添加成功!", "添加成功!"}));

    Frm_CountJiaoF statistics;
    showActive(statistics);
    // Ticking Check2 and typing a name into Text2 narrows the report to that student.
    press(&statistics, "Check2");
    type(&statistics, "Text2", "李四");
    press(&statistics, "Command1");
    QCOMPARE(viewer.shown().size(), 1);
    // The report's rows hold the amounts as stored.
    const reports::RowSet rows = viewer.last().rows;
    QCOMPARE(rows.size(), 1);
    QStringList values;
    for (const char *field : {"学号", "姓名", "学期", "本学期应交费用", "实际交费", "本次欠费"})
        values << rows.value(0, field).toString();
    QCOMPARE(values, QStringList({"2004002", "李四", "2004-09-01", "1500", "12o", "一百"}));

    // Nothing ticked: both payments.
    press(&statistics, "Check2");
    press(&statistics, "Command1");
    QCOMPARE(viewer.last().rows.size(), 2);
    // The statistics screen adds no messages to the two confirmations.
    QCOMPARE(prompter.texts().size(), 2);
}

namespace {

// The values of `fields` in a row of a receipt's rows.
QStringList receiptValues(const reports::RowSet &rows, int row, const QStringList &fields)
{
    // Values are read by field name from one row of the report's row set.
    QStringList values;
    for (const QString &field : fields)
        values << rows.value(row, field).toString();
    return values;
}

} // namespace

void TestFees::receiptOfTheClickedPaymentAndItsReprint_data()
{
    QTest::addColumn<QString>("screen");
    // Both grid screens carry the receipt button.
    QTest::newRow("entry") << "Frm_AddStruJF";
    QTest::newRow("modification") << "Frm_UpdateStruJF";
}

void TestFees::receiptOfTheClickedPaymentAndItsReprint()
{
    QFETCH(QString, screen);
    TestDb db;
    FakePrompter prompter;
    FakeViewer viewer;
    // setCurrent takes a pointer to this local, cleared before the function returns.
    const Login clerk{"张会计", "管理员"};
    login::setCurrent(&clerk);
    settings::setValue(settings::SchoolName, "第一中学");
    // A paid amount with a thousands comma and an owed amount with one decimal; the receipt shows
    // ¥1250.50 and 249.50.
    db.insertRow(Fees, payment("2004", "2004001", "张三", {"1500", "1,250.50", "249.5"}));
    db.insertRow(Fees, payment("2004", "2004002", "李四", {"1500", "1500", "0"}));
    const std::unique_ptr<ui::Screen> form = makeScreen(screen, Statement(Head + "年级 = ?", {"2004"}));
    showActive(*form);
    auto *button = control<QPushButton>(*form, "cmdShouJu");
    // Disabled until a row is clicked.
    QVERIFY(!button->isEnabled());

    // The second row clicked, then the first: the receipt is the first's.
    clickRow(gridOf(form.get()), 1);
    QVERIFY(button->isEnabled());
    clickRow(gridOf(form.get()), 0);
    press(form.get(), "cmdShouJu");
    // No messages: the amounts were read as numbers.
    QCOMPARE(prompter.texts(), QStringList());
    QCOMPARE(viewer.shown().size(), 1);
    const FakeViewer::Shown shown = viewer.last();
    QCOMPARE(shown.report, QString("Dat_ShouJu"));
    QCOMPARE(reports::Dat_ShouJu().windowCaption, QString("收据"));
    // First number of the current year: the year, a hyphen, then a six-digit sequence starting at
    // 000001.
    const QString number = QString("%1-000001").arg(QDate::currentDate().year());
    const QStringList fields{"联次", "学校", "补打", "收据编号", "日期", "年级", "学号", "姓名", "专业", "学期",
                             "实际交费", "大写", "本学期应交费用", "本次欠费", "收款人"};
    // common starts after 联次, so common[1] is the 补打 value and common[2] the number.
    const QStringList common{"第一中学", "", number, QDate::currentDate().toString(Qt::ISODate), "2004", "2004001",
                             "张三", "计算机", "2004-09-01", "¥1250.50", "壹仟贰佰伍拾元伍角整", "1500.00", "249.50",
                             "张会计"};
    // Two rows: the stub copy and the receipt copy.
    QCOMPARE(shown.rows.size(), 2);
    QCOMPARE(receiptValues(shown.rows, 0, fields), QStringList{"第一联  存根"} + common);
    QCOMPARE(receiptValues(shown.rows, 1, fields), QStringList{"第二联  收据"} + common);
    QCOMPARE(shown.layout.pageCount(), 1); // both copies on one A4 page
    // The receipt table records the number and the printing clerk.
    QCOMPARE(db.rows("SELECT 收据编号, 打印人 FROM 收据表"), (QList<QStringList>{{number, "张会计"}}));

    // Printed again, by another clerk after the school's name changed: what the number printed,
    // marked as a reprint, with this printing's time and clerk on a line of its own.
    settings::setValue(settings::SchoolName, "第二中学");
    const Login other{"李会计", "管理员"};
    login::setCurrent(&other);
    press(form.get(), "cmdShouJu");
    QCOMPARE(viewer.shown().size(), 2);
    const reports::RowSet again = viewer.last().rows;
    QStringList reprinted = common;
    // Only the 补打 slot changes; school and clerk stay as first printed.
    reprinted[1] = reports::ReprintMark;
    QCOMPARE(receiptValues(again, 1, fields), QStringList{"第二联  收据"} + reprinted);
    QVERIFY2(again.value(1, "补打说明").toString().startsWith("补打时间：" + QDate::currentDate().toString(Qt::ISODate)),
             qPrintable(again.value(1, "补打说明").toString()));
    QVERIFY(again.value(1, "补打说明").toString().endsWith("补打人：李会计"));
    // The first printing had neither a reprint note nor a void mark.
    QCOMPARE(receiptValues(shown.rows, 1, {"补打说明", "作废"}), (QStringList{"", ""}));
    // A reprint reuses the number and adds no receipt row.
    QCOMPARE(db.count(schema::Receipts), 1);
    // The last log entry for the receipt table names the reprinting clerk, the action and the
    // receipt and payment numbers.
    QCOMPARE(db.rows("SELECT 用户名, 操作, 关键字 FROM 操作记录 WHERE 表名 = '收据表' ORDER BY 序号").last(),
             (QStringList{"李会计", "补打", "收据编号：" + number + "；交费编号：1"}));
    login::setCurrent(nullptr);
}

void TestFees::receiptRefusedUnlessTheAmountsAreSums_data()
{
    QTest::addColumn<QStringList>("amounts"); // due, paid, owed as stored
    QTest::addColumn<QString>("told");        // "" when a receipt is shown
    QTest::addColumn<QString>("capitals");

    const QString refused = "这条交费记录的金额无法识别，不能打印收据。\n";
    // The paid amount, 1500, gives the capitals.
    QTest::newRow("whole") << QStringList{"1500", "1500", "0"} << "" << "壹仟伍佰元整";
    // Blanks are trimmed and full-width digits read, so the paid １２００ gives 壹仟贰佰元整.
    QTest::newRow("typed with blanks and full-width digits") << QStringList{" 1500 ", "１２００", "300"} << ""
                                                             << "壹仟贰佰元整";
    // Paying nothing still yields a receipt, reading 零元整.
    QTest::newRow("nothing paid") << QStringList{"1500", "0", "1500"} << "" << "零元整";
    // Each refusal is the common first line followed by the field and its reason.
    QTest::newRow("paid in words") << QStringList{"1500", "一千", "500"} << refused + "实际交费：“一千”不是有效的金额"
                                   << "";
    QTest::newRow("paid in circled digits") << QStringList{"1500", "⑩", "1490"}
                                            << refused + "实际交费：“⑩”不是有效的金额" << "";
    // A negative paid amount is refused.
    QTest::newRow("paid below zero") << QStringList{"1500", "-5", "1505"}
                                     << refused + "实际交费：收据上的交费金额不能为负数" << "";
    // More than two decimals is refused.
    QTest::newRow("three decimals due") << QStringList{"1500.125", "1500", "0.125"}
                                        << refused + "本学期应交费用：“1500.125”的小数超过两位" << "";
    // A blank owed amount is refused.
    QTest::newRow("owed left blank") << QStringList{"1500", "1500", ""} << refused + "本次欠费：金额为空" << "";
}

void TestFees::receiptRefusedUnlessTheAmountsAreSums()
{
    QFETCH(QStringList, amounts);
    QFETCH(QString, told);
    QFETCH(QString, capitals);
    TestDb db;
    FakePrompter prompter;
    FakeViewer viewer;
    const Login clerk{"张会计", "管理员"};
    login::setCurrent(&clerk);
    db.insertRow(Fees, payment("2004", "2004001", "张三", amounts));
    Frm_AddStruJF entry;
    showActive(entry);
    clickRow(gridOf(&entry), 0);
    press(&entry, "cmdShouJu");
    if (told.isEmpty()) {
        QCOMPARE(prompter.texts(), QStringList());
        QCOMPARE(viewer.last().rows.value(0, "大写").toString(), capitals);
        QCOMPARE(db.count(schema::Receipts), 1);
    } else {
        QCOMPARE(prompter.texts(), QStringList{told});
        QCOMPARE(viewer.shown().size(), 0);
        QCOMPARE(db.count(schema::Receipts), 0); // no number given
    }
    // The stored amounts stay as typed.
    QCOMPARE(db.rows("SELECT 本学期应交费用, 实际交费, 本次欠费 FROM 交费表"), QList<QStringList>{amounts});
    login::setCurrent(nullptr);
}

void TestFees::receiptPdfIsSearchable()
{
    // Both reprint and voided are set, so the PDF carries both marks.
    reports::ReceiptContent content{.school = "第一中学", .number = "2026-000123", .date = "2026-12-13",
                                    .grade = "2004", .studentNumber = "2004001", .name = "张三", .major = "计算机",
                                    .semester = "2004-09-01", .paid = "1250.50", .capitals = "壹仟贰佰伍拾元伍角整",
                                    .due = "1500.00", .owed = "249.50", .clerk = "张会计", .reprint = true,
                                    .reprinted = "2026-12-14 08:30:00", .reprintedBy = "李会计", .voided = true};
    QTemporaryDir dir;
    const QString path = dir.filePath("收据.pdf");
    // Laid out on A4 paper, both copies fitting one page.
    const reports::LaidOutReport layout(reports::Dat_ShouJu(), reports::receiptRows(content), reports::a4Paper());
    QCOMPARE(layout.pageCount(), 1);
    QVERIFY(bool(reports::writePdf(layout, path)));
    QProcess process;
    // Runs the external pdftotext in layout mode, writing the text to standard output; the test
    // needs it installed and waits up to 30 seconds.
    process.start("pdftotext", {"-layout", path, "-"});
    QVERIFY(process.waitForFinished(30000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString &expected : {"第一中学", "2026-000123", "补打", "壹仟贰佰伍拾元伍角整", "¥1250.50", "249.50",
                                    "存根", "第二联", "张会计", "交款人签字", "沿此线撕开", "2026-12-14 08:30:00",
                                    "李会计", "作"})
        QVERIFY2(text.count(expected) >= 1, qPrintable(expected + " not in:\n" + text));
    // The number appears exactly twice, once on each copy.
    QCOMPARE(text.count("2026-000123"), 2);
}

void TestFees::receiptButtonNeedsTheRightToEnterPayments()
{
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Fees, payment("2004", "2004001", "张三"));
    // Flag 0: the receipt button stays disabled even after a click.
    Frm_UpdateStruJF screen(Statement(Head + "年级 = ?", {"2004"}), 0);
    showActive(screen);
    clickRow(gridOf(&screen), 0);
    QVERIFY(!control<QPushButton>(&screen, "cmdShouJu")->isEnabled());
}

namespace {

// Receipts listed by number; db.keys with columns 0 to 3 joins number, status, voiding clerk and
// reason with '|'.
const QString Receipts = QStringLiteral("select 收据编号, 状态, 作废人, 作废原因 from 收据表 order by 收据编号");

} // namespace

void TestFees::changingOrDeletingAPaymentVoidsItsReceipt_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("entries"); // after the click on the receipted payment
    QTest::addColumn<QString>("button");
    QTest::addColumn<ui::Answer>("answer"); // to the receipt's question
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("edits"); // of the receipted payment, row 0; "-" deleted
    QTest::addColumn<QString>("status");

    // The first receipt number of the current year, the one the button issues below.
    const QString number = receipts::number(QDate::currentDate().year(), 1);
    // Asked after the modify or delete confirmation when the payment has a receipt.
    const QString onChange = "该交费记录已开具收据 " + number + "，修改后这张收据作废，是否继续？";
    const QString onDelete = "该交费记录已开具收据 " + number + "，删除后这张收据作废，是否继续？";
    // status reads 状态|作废人|作废原因.
    QTest::newRow("amount changed, voided") << "Frm_UpdateStruJF" << QStringList{"Text8=1000"} << "Command1"
                                            << Answer::Yes << QStringList{ModifyQuestion.text, onChange}
                                            << QStringList{"0:实际交费=1000"} << "作废|张会计|修改";
    // The first answer is Yes but No to the receipt question writes nothing and keeps the receipt
    // valid.
    QTest::newRow("amount changed, kept") << "Frm_UpdateStruJF" << QStringList{"Text8=1000"} << "Command1" << Answer::No
                                          << QStringList{ModifyQuestion.text, onChange} << QStringList{}
                                          << "有效||";
    QTest::newRow("name changed") << "Frm_UpdateStruJF" << QStringList{"Text3=张山"} << "Command1" << Answer::Yes
                                  << QStringList{ModifyQuestion.text, onChange} << QStringList{"0:姓名=张山"}
                                  << "作废|张会计|修改";
    // 日期 is not on the receipt, so the row is rewritten without the receipt question and the
    // receipt stays valid.
    QTest::newRow("date not on the receipt") << "Frm_UpdateStruJF" << QStringList{"DTPicker2=2004-10-01"} << "Command1"
                                             << Answer::Yes << QStringList{ModifyQuestion.text}
                                             << QStringList{"0:日期=2004-10-01"} << "有效||";
    // Deleting goes through the entry screen's 删除.
    QTest::newRow("deleted, voided") << "Frm_AddStruJF" << QStringList{} << "Command2" << Answer::Yes
                                     << QStringList{DeleteQuestion.text, onDelete} << QStringList{"-"}
                                     << "作废|张会计|删除";
    QTest::newRow("deleted, kept") << "Frm_AddStruJF" << QStringList{} << "Command2" << Answer::No
                                   << QStringList{DeleteQuestion.text, onDelete} << QStringList{} << "有效||";
}

void TestFees::changingOrDeletingAPaymentVoidsItsReceipt()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, entries);
    QFETCH(QString, button);
    QFETCH(ui::Answer, answer);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, edits);
    QFETCH(QString, status);
    TestDb db;
    FakePrompter prompter;
    FakeViewer viewer;
    const Login clerk{"张会计", "管理员"};
    login::setCurrent(&clerk);
    db.insertRow(Fees, payment("2004", "2004001", "张三", {"1500", "100", "1400"}));
    const std::unique_ptr<ui::Screen> form = makeScreen(screen, Statement(Head + "年级 = ?", {"2004"}));
    showActive(*form);
    clickRow(gridOf(form.get()), 0);
    press(form.get(), "cmdShouJu");
    const QString number = receipts::number(QDate::currentDate().year(), 1);
    QList<QStringList> expected = db.rows(Stored);
    // "-" marks the payment deleted, so no rows are expected.
    if (edits == QStringList{"-"})
        expected.clear();
    else
        expected = TestDb::edited(expected, schema::fieldsOf(Fees), edits);

    clickThenEnter(form.get(), {0}, entries);
    // The first answer goes to the modify or delete confirmation, the second to the receipt
    // question.
    prompter.script({Answer::Yes, answer});
    press(form.get(), button);
    QCOMPARE(prompter.texts(), prompts);
    QCOMPARE(db.rows(Stored), expected);
    QCOMPARE(db.keys(Receipts, {0, 1, 2, 3}), QStringList{number + "|" + status});
    if (status.startsWith("作废")) {
        QCOMPARE(db.rows("select 操作, 关键字 from 操作记录 where 表名 = '收据表' order by 序号").last(),
                 (QStringList{"作废", "收据编号：" + number + "；交费编号：1"}));
        // The payment's next receipt, or a new payment's, has a number of its own.
        const qint64 next = expected.isEmpty() ? db.insertRow(Fees, payment("2004", "2004002", "李四")) : 1;
        const std::optional<receipts::Receipt> printed = receipts::forPayment(next, QDateTime::currentDateTime());
        QCOMPARE(printed->number, receipts::number(QDate::currentDate().year(), 2));
        // A receipt issued after the void is a new one, not a reprint.
        QVERIFY(!printed->reprint);
    }
    login::setCurrent(nullptr);
}

void TestFees::registerListsEveryNumberAndReprintsVoidedOnes()
{
    TestDb db;
    FakePrompter prompter;
    FakeViewer viewer;
    const Login clerk{"张会计", "管理员"};
    login::setCurrent(&clerk);
    // insertRow returns the new payment's id, used to issue receipts directly.
    const qint64 first = db.insertRow(Fees, payment("2004", "2004001", "张三", {"1500", "100", "1400"}));
    const qint64 second = db.insertRow(Fees, payment("2004", "2004002", "李四"));
    const QDateTime now = QDateTime::currentDateTime();
    const QString one = receipts::forPayment(first, now)->number;
    const QString two = receipts::forPayment(second, now)->number;
    // Deleting the first payment also voids its receipt.
    QCOMPARE(entry::removeChosen(Fees, first, {.voidReceipt = one}), entry::Rewritten::Done);

    Frm_ShouJuDJ screen;
    showActive(screen);
    QCOMPARE(screen.windowTitle(), QString("收据登记"));
    QCOMPARE(gridOf(&screen)->fieldNames(), (QStringList{"收据编号", "状态", "年级", "学号", "姓名", "实际交费", "打印人",
                                                         "打印时间", "作废人", "作废时间", "作废原因", "交费记录"}));
    // Keeps columns 0, 1, 4, 5, 6, 10 and 11: number, status, name, paid, printer, void reason and
    // payment record.
    const auto listed = [&screen] {
        QStringList rows;
        for (const QString &row : shownRows(gridOf(&screen))) {
            const QStringList values = row.split('|');
            rows << QStringList{values[0], values[1], values[4], values[5], values[6], values[10], values[11]}.join('|');
        }
        return rows;
    };
    // Paid amounts shown with two decimals, 100 as 100.00, and a deleted payment's record shown as
    // 已删除.
    QCOMPARE(listed(), (QStringList{one + "|作废|张三|100.00|张会计|删除|已删除", two + "|有效|李四|1200.00|张会计||存在"}));
    // Filtering on status 作废 leaves only the voided receipt.
    choose(control<QComboBox>(&screen, "Combo2"), "作废");
    press(&screen, "Command1");
    QCOMPARE(listed(), QStringList{one + "|作废|张三|100.00|张会计|删除|已删除"});

    // The voided number reprinted: what it printed, 作废 across it.
    clickRow(gridOf(&screen), 0);
    press(&screen, "Command2");
    QCOMPARE(prompter.texts(), QStringList());
    QCOMPARE(viewer.last().report, QString("Dat_ShouJu"));
    // Reprinting a voided number prints both the reprint and the void marks.
    QCOMPARE(receiptValues(viewer.last().rows, 1, {"收据编号", "姓名", "实际交费", "补打", "作废"}),
             (QStringList{one, "张三", "¥100.00", reports::ReprintMark, reports::VoidMark}));
    login::setCurrent(nullptr);
}

void TestFees::aPaymentChangedElsewhereIsNotOverwritten_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("elsewhere"); // statements another PC runs after the click

    // Run by a second connection after the click: one changes the paid amount of the clicked
    // payment.
    const QStringList changed{"UPDATE 交费表 SET 实际交费 = '1499' WHERE 学号 = '2004002'"};
    // The clicked payment is deleted and a different one inserted.
    const QStringList replaced{"DELETE FROM 交费表 WHERE 学号 = '2004002'",
                               "INSERT INTO 交费表 (年级, 学号, 姓名, 实际交费) VALUES ('2004', '2004003', '王五', '100')"};
    QTest::newRow("changed, then modified") << "Frm_UpdateStruJF" << "Command1" << changed;
    QTest::newRow("deleted and another added, then modified") << "Frm_UpdateStruJF" << "Command1" << replaced;
    QTest::newRow("changed, then deleted") << "Frm_AddStruJF" << "Command2" << changed;
}

void TestFees::aPaymentChangedElsewhereIsNotOverwritten()
{
    QFETCH(QString, screen);
    QFETCH(QString, button);
    QFETCH(QStringList, elsewhere);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Fees, payment("2004", "2004001", "张三"));
    db.insertRow(Fees, payment("2004", "2004002", "李四"));
    const std::unique_ptr<ui::Screen> form = makeScreen(screen, Statement(Head + "年级 = ?", {"2004"}));
    showActive(*form);
    // Row 1 is 2004002, the payment the other connection alters.
    clickThenEnter(form.get(), {1}, {"Text8=9999"});
    {
        QSqlDatabase other = db.otherConnection("other clerk");
        for (const QString &sql : elsewhere)
            QVERIFY2(QSqlQuery(other).exec(sql), qPrintable(sql));
    }
    QSqlDatabase::removeDatabase("other clerk");
    const QList<QStringList> before = db.rows(Stored);
    // Yes to the modify or delete confirmation.
    prompter.script({Answer::Yes});
    press(form.get(), button);
    QCOMPARE(prompter.texts().last(), QString("该记录已被其他用户修改或删除，请重新查询。"));
    // Nothing is written, so the other connection's change stays as it was.
    QCOMPARE(db.rows(Stored), before);
}

QTEST_MAIN(TestFees)
#include "tst_fees.moc"
