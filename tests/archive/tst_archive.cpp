/*
 * Drives the student archive's three screens, entry (Frm_AddDangA), query (Frm_FindDangA) and
 * modification (Frm_UpdateDangA), through their controls over a TestDb fixture, comparing stored
 * rows, grid contents and the prompts a FakePrompter records. Rows are built by student() in the
 * field order of Stored; textsOf() drops the two dates to give the twelve box texts, and entered()
 * puts in the date an untouched enrolment picker gives. The query screen's result is the Statement
 * it hands on, which checkHandedOver compares and openNext follows into the modification screen.
 * Each _data slot feeds rows to the test of the same name.
 */
#include "archive/frm_adddanga.h"
#include "archive/frm_finddanga.h"
#include "archive/frm_updatedanga.h"
#include "engine/schema.h"
#include "support/entrycases.h"
#include "support/fakeprompter.h"
#include "support/modifycases.h"
#include "support/screendriver.h"
#include "support/subjectscreens.h"
#include "support/testdb.h"
#include "ui/recordgrid.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using ui::Answer;
using ui::Prompt;

namespace {

// The table every test fills and checks.
const QString Archive = QStringLiteral("学生档案");
// All fourteen fields in the order student() builds them, sorted by id, so the last row is the
// newest.
const QString Stored = QStringLiteral("select 学号, 姓名, 年级, 专业, 性别, 出生年月, 民族, 籍贯, 政治面貌, 家庭地址, "
                                      "邮政编码, 联系电话, 入学时间, 备注 from 学生档案 order by id");
const QString NotFilled = QStringLiteral("学生档案资料不能为空,请填写！");
const QString DeleteNotFilled = QStringLiteral("请填写要删除学生档案的资料！");
// Prefix of the statements the query screen hands on and the modification screen is built with.
const QString Head = QStringLiteral("select * from 学生档案 where ");
const QString Info = QStringLiteral("信息提示");

// The entry screen's twelve text inputs in the order the boxes are copied and emptied.
const QStringList EntryBoxes{"Text1", "Text2", "Text3", "Text4", "Combo2", "Text7",
                             "Text8", "Combo1", "Text9", "Text10", "Text11", "Text12"};
// The modification screen's, with the remark in Text13.
const QStringList ModifyBoxes{"Text1", "Text2", "Text3", "Text4", "Combo2", "Text7",
                              "Text8", "Combo1", "Text9", "Text10", "Text11", "Text13"};

// A student row in stored field order; the dates as ISO text.
QStringList student(const QString &number, const QString &name, const QString &born = "1986-03-04",
                    const QString &remark = " ")
{
    // Defaults: born 1986-03-04 and a remark of one blank, the value an empty remark box is stored
    // as.
    return {number, name, "2004", "计算机", "男", born, "汉", "浙江", "团员", "杭州市文一路", "310000",
            "0571-88888888", "2004-09-01", remark};
}

// A row as entered with an untouched enrolment picker.
QStringList entered(QStringList row)
{
    // Index 12 is 入学时间, and 2004-05-11 is what an untouched enrolment picker gives.
    row[12] = "2004-05-11";
    return row;
}

// The twelve texts of a row, as the boxes take them (the dates left out).
QStringList textsOf(const QStringList &row)
{
    QStringList texts = row;
    // Index 12 goes first so index 5, the birth date, still points at the same field; the twelve
    // left line up with EntryBoxes.
    texts.removeAt(12);
    texts.removeAt(5);
    return texts;
}


} // namespace

// Each group of slots covers one of the three screens; a _data slot feeds rows to the slot of the
// same name.
class TestArchive : public QObject
{
    Q_OBJECT
private slots:
    void screensAsLaidOut_data();
    void screensAsLaidOut();

    // entry screen
    void addStoresWhatWasTyped_data();
    void addStoresWhatWasTyped();
    void duplicateIsNumberAndNameTrimmed_data();
    void duplicateIsNumberAndNameTrimmed();
    void requiredInputs_data();
    void requiredInputs();
    void clickCopiesTheRowAndEnablesDelete();
    void deleteActsOnTheClickedRow_data();
    void deleteActsOnTheClickedRow();

    // query screen
    void conditionQuery_data();
    void conditionQuery();
    void dateRangeStatement_data();
    void dateRangeStatement();
    void dateRangeRefusals_data();
    void dateRangeRefusals();
    void rangeIncludesBothDays();

    // modification screen
    void modifyRewritesTheClickedRecord();
    void modifyTouchesOnlyTheChosenRecord_data();
    void modifyTouchesOnlyTheChosenRecord();
    void aDateTheRowLacksIsChosenFromWhereThePickerWas();
    void modifyRefusals_data();
    void modifyRefusals();
    void modifyAnsweredNoResets();
    void menuCommandsOpenTheScreens();
};

// --- layout ---------------------------------------------------------------------------------

void TestArchive::screensAsLaidOut_data()
{
    // The shared layout columns, among them the screen's class name fetched below, then one for
    // fonts.
    addLayoutColumns();
    QTest::addColumn<QStringList>("fonts"); // control=points

    QTest::newRow("entry") << "Frm_AddDangA" << "学生档案增加" << QSize(684, 472)
        << QStringList{"Text1", "Text2", "Text3", "Text4", "Text7", "Text8", "Combo1", "Text9", "Text10", "Text11",
                       "Text12", "DataGrid1", "Command1", "Command2", "Command3", "Combo2", "DTPicker2", "DTPicker3"}
        << QStringList{"Label1=10.5", "Text11=10.5", "Combo1=10.5", "Combo2=12", "DataGrid1=9", "Text12=9",
                       "Command1=10.5"};
    QTest::newRow("modification") << "Frm_UpdateDangA" << "学生档案修改" << QSize(691, 473)
        << QStringList{"Text1", "Text2", "Text3", "Text4", "Text7", "Text8", "Combo1", "Text9", "Text10", "Text11",
                       "Text13", "DataGrid1", "Command1", "Command2", "Combo2", "Command3", "DTPicker1", "DTPicker2"}
        << QStringList{"Text1=10.5", "DTPicker1=10.5", "Combo1=12", "Combo2=12", "DataGrid1=9", "Text13=9"};
    QTest::newRow("query") << "Frm_FindDangA" << "学生档案查询" << QSize(658, 373)
        << QStringList{"Command1", "Command3", "Combo1", "Combo2", "Text1", "Combo3", "Combo4", "Text2", "Option1",
                       "Option2", "Option3", "Option4", "Combo5", "Combo6", "Combo7", "Combo8", "Combo9", "Combo10",
                       "Combo11"}
        << QStringList{"Option1=10.5", "Combo5=12", "Combo11=12", "Text2=10.5"};
}

void TestArchive::screensAsLaidOut()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, fonts);
    TestDb db;
    FakePrompter prompter;
    // Inserted out of number order, so the entry grid listing 2004001 first shows it sorts by
    // number.
    db.insertRow(Archive, student("2004002", "李四"));
    db.insertRow(Archive, student("2004001", "张三"));
    // The modification screen is built with this statement, so it lists only 2004002 while the
    // entry grid lists both.
    const std::unique_ptr<QDialog> form = openLayoutCase(Statement(Head + "学号 = ?", {"2004002"}));
    QVERIFY(form);
    for (const QString &font : fonts) {
        // Each entry reads "control=points": the name before '=', the size after, all in 宋体.
        const QFont shown = control(form.get(), font.section('=', 0, 0))->font();
        QCOMPARE(shown.family(), QStringLiteral("宋体"));
        QCOMPARE(shown.pointSizeF(), font.section('=', 1).toDouble());
    }

    if (screen == "Frm_FindDangA") {
        // The query screen opens with focus on its first button.
        QCOMPARE(focusName(*form), QString("Command1"));
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo1")),
                 QStringList({"学号", "姓名", "年级", "专业", "性别", "民族", "籍贯", "政治面貌", "邮政编码", "联系电话"}));
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo4")), QStringList{"="});
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo5")), QStringList({"出生年月", "入学时间"}));
        const QStringList years = comboItems(control<QComboBox>(form.get(), "Combo9"));
        // Years run from 1978 to 2010 inclusive: 2010 − 1978 + 1 = 33.
        QCOMPARE(years.size(), 33);
        QCOMPARE(years.first() + years.last(), QString("19782010"));
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo10")).size(), 12);
        // The day list ends at 31.
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo11")).last(), QString("31"));
        QCOMPARE(control<QAbstractButton>(form.get(), "Option3")->font().bold(), true);
        press(form.get(), "Command3");
    } else {
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo2")), QStringList({"男", "女"}));
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo1")), QStringList({"团员", "党员", "无"}));
        QCOMPARE(gridOf(form.get())->fieldNames(), schema::fieldsOf(Archive));
        const bool entry = screen == "Frm_AddDangA";
        QCOMPARE(shownKeys(form.get()),
                 entry ? QStringList({"2004001|张三", "2004002|李四"}) : QStringList{"2004002|李四"});
        if (entry) {
            QVERIFY(control<QPushButton>(form.get(), "Command1")->isEnabled());
            // The entry screen starts with 增加 enabled and 删除 disabled until a row is clicked.
            QVERIFY(!control<QPushButton>(form.get(), "Command2")->isEnabled());
        }
        // Each screen closes by its own button: Command3 on entry, Command2 on modification; no
        // prompt may appear on the way.
        press(form.get(), entry ? "Command3" : "Command2");
    }
    QVERIFY(!form->isVisible());
    QVERIFY(prompter.shown().isEmpty());
}

// --- entry screen ---------------------------------------------------------------------------

void TestArchive::addStoresWhatWasTyped_data()
{
    QTest::addColumn<QStringList>("typed"); // the twelve boxes
    QTest::addColumn<QStringList>("dates"); // typed into DTPicker2 (出生年月) and DTPicker3 (入学时间); none: untouched
    QTest::addColumn<QStringList>("stored"); // the fourteen fields

    // The twelve box texts of a plain row.
    const QStringList plain = textsOf(student("2004001", "张三"));
    QStringList emptyRemark = plain;
    // Index 11 of the texts is the remark.
    emptyRemark[11] = "";
    // An empty remark box is stored as one blank, and both untouched pickers give 2004-05-11.
    QTest::newRow("untouched pickers, empty remark") << emptyRemark << QStringList()
                                                     << entered(student("2004001", "张三", "2004-05-11", " "));
    // DTPicker2 fills 出生年月 and DTPicker3 入学时间, not the other way round.
    QTest::newRow("each picker to its own field") << plain << QStringList{"1986-03-04", "2004-09-01"}
                                                  << student("2004001", "张三");
    QStringList typedLists = plain;
    // Texts index 4 is Combo2 (性别) and 7 is Combo1 (政治面貌); values outside their lists are stored
    // as typed, in fields 4 and 8.
    typedLists[4] = "未知";
    typedLists[7] = "群众";
    QStringList storedLists = entered(student("2004001", "张三", "2004-05-11", " "));
    storedLists[4] = "未知";
    storedLists[8] = "群众";
    storedLists[13] = plain[11];
    QTest::newRow("list boxes keep what was typed") << typedLists << QStringList() << storedLists;
    QStringList blanks = plain;
    // The number keeps its blanks, and a remark of blanks is stored as it is rather than turned
    // into one blank.
    blanks[0] = " 2004001 ";
    blanks[11] = "   ";
    QStringList storedBlanks = entered(student(" 2004001 ", "张三", "2004-05-11", "   "));
    QTest::newRow("blanks stored as typed") << blanks << QStringList() << storedBlanks;
    QStringList quotes = plain;
    // Quotes and SQL text in 姓名 and in 家庭地址 (texts index 8, field 9) are stored as plain text.
    quotes[1] = "O'Brien";
    quotes[8] = "'; drop table 学生档案; --";
    QStringList storedQuotes = entered(student("2004001", "O'Brien", "2004-05-11", " "));
    storedQuotes[9] = quotes[8];
    storedQuotes[13] = plain[11];
    QTest::newRow("quotes as typed") << quotes << QStringList() << storedQuotes;
}

void TestArchive::addStoresWhatWasTyped()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, dates);
    QFETCH(QStringList, stored);
    TestDb db;
    FakePrompter prompter;
    // An existing 2004009 shows the new row listed ahead of it.
    db.insertRow(Archive, student("2004009", "王五"));
    Frm_AddDangA screen;
    showActive(screen);
    typeInto(&screen, EntryBoxes, typed);
    typeInto(&screen, {"DTPicker2", "DTPicker3"}, dates);
    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({{"添加成功!"}}));
    // The new row is the last by id.
    QCOMPARE(db.rows(Stored).last(), stored);
    // Listed in number order (before 2004009), the boxes emptied.
    QCOMPARE(shownRows(gridOf(&screen)).first(), stored.join('|'));
    QCOMPARE(shownRows(gridOf(&screen)).size(), 2);
    // After storing, all twelve boxes are empty and 删除 is disabled again.
    QCOMPARE(boxTexts(&screen, EntryBoxes), QStringList(12, QString()));
    QVERIFY(!control<QPushButton>(&screen, "Command2")->isEnabled());
}

void TestArchive::duplicateIsNumberAndNameTrimmed_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");

    // Refused only when number and name both match after trimming; either one alone is allowed.
    QTest::newRow("same pair") << "2004001" << "张三" << true;
    QTest::newRow("pair typed with blanks") << "2004001 " << " 张三" << true;
    QTest::newRow("same number, other name") << "2004001" << "张四" << false;
    QTest::newRow("same name, other number") << "2004002" << "张三" << false;
}

void TestArchive::duplicateIsNumberAndNameTrimmed()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(bool, refused);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Archive, student("2004001", "张三"));
    Frm_AddDangA screen;
    showActive(screen);
    checkAddition(&screen, prompter, db, {EntryBoxes, Stored, "该学生档案已经存在，请重新输入！"},
                  textsOf(student(number, name)), refused);
}

void TestArchive::requiredInputs_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("blank");
    QTest::addColumn<QString>("message");

    // Boxes 0 to 10 are required; box 11, the remark, is not. Each box gives one row for 增加 and
    // one for 删除: 22 rows.
    for (int box = 0; box < 11; ++box) {
        QTest::addRow("增加, %s", qPrintable(EntryBoxes.at(box))) << "Command1" << box << NotFilled;
        QTest::addRow("删除, %s", qPrintable(EntryBoxes.at(box))) << "Command2" << box << DeleteNotFilled;
    }
}

void TestArchive::requiredInputs()
{
    QFETCH(QString, button);
    QFETCH(int, blank);
    QFETCH(QString, message);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Archive, student("2004001", "张三"));
    Frm_AddDangA screen;
    showActive(screen);
    clickRow(gridOf(&screen), 0); // enables "删除" and fills every box
    // Two blanks count as empty.
    type(&screen, EntryBoxes.at(blank), "  ");
    // The remark is emptied in every row; addStoresWhatWasTyped shows an empty remark alone is
    // accepted, so the refusal comes from the blanked box.
    type(&screen, "Text12", "");
    const QStringList before = boxTexts(&screen, EntryBoxes);
    press(&screen, button);

    QCOMPARE(prompter.shown(), QList<Prompt>({{message}}));
    // Nothing is stored or deleted, and the boxes keep what they held.
    QCOMPARE(db.rows(Stored), QList<QStringList>({student("2004001", "张三")}));
    QCOMPARE(boxTexts(&screen, EntryBoxes), before);
}

void TestArchive::clickCopiesTheRowAndEnablesDelete()
{
    TestDb db;
    FakePrompter prompter;
    const QStringList row = student("2004001", "张三", "1985-01-02", " ");
    db.insertRow(Archive, row);
    Frm_AddDangA screen;
    showActive(screen);
    clickRow(gridOf(&screen), 0);

    QCOMPARE(boxTexts(&screen, EntryBoxes), textsOf(row));
    // The dates are not copied; the pickers keep theirs.
    QCOMPARE(control<QDateEdit>(&screen, "DTPicker2")->date(), QDate(2004, 5, 11));
    QVERIFY(control<QPushButton>(&screen, "Command2")->isEnabled());

    // Deleted after No: the boxes are emptied, "删除" stays enabled and asks for the inputs.
    prompter.script({Answer::No});
    // Answering No still empties the boxes and keeps 删除 enabled, so the second press finds nothing
    // filled in.
    press(&screen, "Command2");
    QCOMPARE(prompter.shown(), QList<Prompt>({DeleteQuestion}));
    QCOMPARE(db.count(Archive), 1);
    QCOMPARE(boxTexts(&screen, EntryBoxes), QStringList(12, QString()));
    QVERIFY(control<QPushButton>(&screen, "Command2")->isEnabled());
    press(&screen, "Command2");
    QCOMPARE(prompter.last(), Prompt{DeleteNotFilled});
}

void TestArchive::deleteActsOnTheClickedRow_data()
{
    QTest::addColumn<int>("clicked"); // grid row; -1: none since the last refresh
    QTest::addColumn<QStringList>("typed"); // number and name over the copied ones; null: as copied
    QTest::addColumn<bool>("twin"); // a second record 2004001 张三 stored
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("remaining");

    // Grid order: 2004001 张三, 2004001 张四, 2004002 李四.
    const QString question = DeleteQuestion.text;
    const QString notFound = QStringLiteral("没有找到要删除的记录！");
    const QStringList all{"2004001|张三", "2004001|张四", "2004002|李四"};
    // Two null strings: both boxes keep what the click copied.
    const QStringList as{QString(), QString()};
    // A click chooses a single record even when another shares its number.
    QTest::newRow("second of one number") << 1 << as << false << question << QStringList{"2004001|张三", "2004002|李四"};
    QTest::newRow("first of one number") << 0 << as << false << question << QStringList{"2004001|张四", "2004002|李四"};
    // Once the name differs from the clicked row's, nothing matches and nothing is deleted.
    QTest::newRow("name changed after the click") << 0 << QStringList{QString(), "李四"} << false << notFound << all;
    // With no row chosen, number and name together pick the record: 2004001 matches two, 张四 only
    // one of them.
    QTest::newRow("none clicked, number of two, name of one") << -1 << QStringList{"2004001", "张四"} << false
                                                              << question
                                                              << QStringList{"2004001|张三", "2004002|李四"};
    // Two identical records cannot be told apart by typing, so neither is deleted; remaining lists
    // the twin beside all three.
    QTest::newRow("none clicked, a record and its twin") << -1 << QStringList{"2004001", "张三"} << true
                                                         << "有多条记录符合条件，请先在表格中选择要操作的记录！"
                                                         << QStringList{"2004001|张三"} + all;
    QTest::newRow("one row of the typed number") << -1 << QStringList{"2004002", "李四"} << false << question
                                                 << QStringList{"2004001|张三", "2004001|张四"};
    // Unlike the duplicate check, a number with a trailing blank is not trimmed here and matches
    // nothing.
    QTest::newRow("number not trimmed") << -1 << QStringList{"2004002 ", "李四"} << false << notFound << all;
}

void TestArchive::deleteActsOnTheClickedRow()
{
    QFETCH(int, clicked);
    QFETCH(QStringList, typed);
    QFETCH(bool, twin);
    QFETCH(QString, prompt);
    QFETCH(QStringList, remaining);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Archive, student("2004002", "李四"));
    db.insertRow(Archive, student("2004001", "张三"));
    db.insertRow(Archive, student("2004001", "张四"));
    if (twin)
        db.insertRow(Archive, student("2004001", "张三", "1985-05-06"));
    Frm_AddDangA screen;
    showActive(screen);
    // A row is clicked in every case; the no-row cases then clear that choice below.
    clickRow(gridOf(&screen), clicked >= 0 ? clicked : 0);
    if (clicked < 0) {
        // The list shown afresh since the click: no row is chosen, the boxes are typed.
        prompter.script({Answer::No});
        // The No answer empties the boxes and shows the list afresh, so no row stays chosen.
        press(&screen, "Command2");
        prompter.clear();
        // Every box is filled from a row whose number and name are empty, so only the two typed
        // below decide the match.
        typeInto(&screen, EntryBoxes, textsOf(student("", "")));
    }
    for (int box = 0; box < 2; ++box) {
        // A null entry leaves the copied text.
        if (!typed.at(box).isNull())
            type(&screen, EntryBoxes.at(box), typed.at(box));
    }
    prompter.script({Answer::Yes});
    press(&screen, "Command2");

    QCOMPARE(prompter.texts(), QStringList{prompt});
    QStringList stored = db.keys(Stored);
    // Sorted, since the order keys() returns is not what is compared.
    stored.sort();
    QCOMPARE(stored, remaining);
    // The grid is listed afresh with as many rows as remain stored.
    QCOMPARE(shownKeys(&screen).size(), remaining.size());
}

// --- query screen ---------------------------------------------------------------------------

void TestArchive::conditionQuery_data()
{
    QTest::addColumn<QStringList>("rows"); // field, operator, value of both rows, then AND/OR/""
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");

    QTest::newRow("学号 = 101") << QStringList{"学号", "=", "101", "", "", "", ""} << Head + "学号 = ?"
                                << QVariantList{"101"};
    // Values are trimmed ("2004"); like becomes instr(field, ?) <> 0, a substring test, and OR
    // joins the two conditions.
    QTest::newRow("= and like, OR") << QStringList{"年级", "=", " 2004 ", "专业", "like", "计算机", "OR"}
                                    << Head + "年级 = ? or instr(专业, ?) <> 0 " << QVariantList{"2004", "计算机"};
    // An empty first row is left out, so AND has nothing to join and one condition remains.
    QTest::newRow("only row 2, AND") << QStringList{"", "", "", "姓名", "=", "张三", "AND"} << Head + "姓名 = ?"
                                     << QVariantList{"张三"};
}

void TestArchive::conditionQuery()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    FakePrompter prompter;
    Frm_FindDangA screen(1);
    showActive(screen);
    // Option1 selects the condition mode.
    press(&screen, "Option1");
    const QStringList boxes{"Combo1", "Combo2", "Text1", "Combo3", "Combo4", "Text2"};
    for (int i = 0; i < boxes.size(); ++i)
        type(&screen, boxes.at(i), rows.at(i));
    // Option2 chooses AND, Option3 OR.
    if (!rows.last().isEmpty())
        press(&screen, rows.last() == "AND" ? "Option2" : "Option3");
    press(&screen, "Command1");

    // The screen's output is the statement it hands on, checked with its bound values.
    checkHandedOver(screen, prompter, Statement(sql, values));
}

void TestArchive::dateRangeStatement_data()
{
    QTest::addColumn<QStringList>("range");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");

    // Both bounds are inclusive, and the list texts 9 and 1 become the ISO day 1985-09-01.
    QTest::newRow("birth dates") << QStringList{"出生年月", "1985", "9", "1", "1986", "8", "31"}
                                 << Head + "出生年月>=? and 出生年月<= ?" << QVariantList{"1985-09-01", "1986-08-31"};
    // Field name, month and day are trimmed; one day as both bounds is allowed.
    QTest::newRow("one day, blanks trimmed") << QStringList{" 入学时间 ", "2004", " 9", "1 ", "2004", "9", "1"}
                                             << Head + "入学时间>=? and 入学时间<= ?"
                                             << QVariantList{"2004-09-01", "2004-09-01"};
    // Years outside the 1978 to 2010 list are accepted when typed.
    QTest::newRow("year outside the list") << QStringList{"出生年月", "1950", "1", "1", "2020", "12", "31"}
                                           << Head + "出生年月>=? and 出生年月<= ?"
                                           << QVariantList{"1950-01-01", "2020-12-31"};
}

void TestArchive::dateRangeStatement()
{
    QFETCH(QStringList, range);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    FakePrompter prompter;
    Frm_FindDangA screen(1);
    showActive(screen);
    // Condition boxes filled too: the mode decides which are read.
    type(&screen, "Combo1", "学号");
    type(&screen, "Combo2", "=");
    // runRange chooses the date mode and fills the field and the six date boxes from range.
    runRange(&screen, range);

    checkHandedOver(screen, prompter, Statement(sql, values));
}

void TestArchive::dateRangeRefusals_data()
{
    QTest::addColumn<QStringList>("range"); // empty: no mode chosen
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("focus");

    const int exclamation = int(ui::Icon::Exclamation);
    const int none = int(ui::Icon::None);
    const QString warning = QStringLiteral("警告");
    // Without a mode the warning has no icon and focus stays on Command1.
    QTest::newRow("no mode") << QStringList() << "请选择查询方式！" << warning << none << "Command1";
    // Order is checked by year, then month, then day; focus moves to the last box of the failing
    // part, Combo6, 7 or 8.
    QTest::newRow("last year before first") << QStringList{"出生年月", "1986", "1", "1", "1985", "12", "31"}
                                            << "请正确选择年份！" << Info << exclamation << "Combo6";
    // An empty last year counts as 0, which lies before 1985.
    QTest::newRow("last year empty") << QStringList{"出生年月", "1985", "1", "1", "", "1", "1"} << "请正确选择年份！"
                                     << Info << exclamation << "Combo6";
    QTest::newRow("last month before first") << QStringList{"出生年月", "1985", "9", "1", "1985", "8", "31"}
                                             << "请正确选择月份！" << Info << exclamation << "Combo7";
    // As text "9" sorts after "10" and the order would pass; read as numbers, 9 is less than 10
    // and it is refused.
    QTest::newRow("months read as numbers") << QStringList{"出生年月", "1985", "10", "1", "1985", "9", "1"}
                                            << "请正确选择月份！" << Info << exclamation << "Combo7";
    QTest::newRow("last day before first") << QStringList{"出生年月", "1985", "9", "2", "1985", "9", "1"}
                                           << "请正确选择日期！" << Info << exclamation << "Combo8";
    // The order checks come first: an empty first year counts as 0 and passes them.
    QTest::newRow("first year empty") << QStringList{"出生年月", "", "9", "1", "1985", "9", "1"} << "请输入完整的日期"
                                      << warning << none << "Command1";
    QTest::newRow("all six empty") << QStringList{"出生年月", "", "", "", "", "", ""} << "请输入完整的日期" << warning
                                   << none << "Command1";
    // The field must name a date field: empty or 姓名 is refused.
    QTest::newRow("no date field") << QStringList{"", "1985", "1", "1", "1986", "1", "1"}
                                   << "查询类别不存在，请重新选择！" << warning << none << "Command1";
    QTest::newRow("a field that is no date") << QStringList{"姓名", "1985", "1", "1", "1986", "1", "1"}
                                             << "查询类别不存在，请重新选择！" << warning << none << "Command1";
    // 2005-02-30 passes the order checks but is no real date.
    QTest::newRow("30 February") << QStringList{"出生年月", "2005", "2", "1", "2005", "2", "30"} << "请输入有效的日期！"
                                 << Info << exclamation << "Combo6";
    // 一 is no number, which gives the validity message with focus on Combo6.
    QTest::newRow("text that is no number") << QStringList{"出生年月", "1985", "一", "1", "1986", "1", "1"}
                                            << "请输入有效的日期！" << Info << exclamation << "Combo6";
}

void TestArchive::dateRangeRefusals()
{
    QFETCH(QStringList, range);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(QString, focus);
    FakePrompter prompter;
    Frm_FindDangA screen(1);
    showActive(screen);
    if (range.isEmpty())
        press(&screen, "Command1");
    else
        runRange(&screen, range);

    checkQueryRefused(screen, prompter, {message, title, ui::Buttons::Ok, ui::Icon(icon)});
    // Focus is checked only where it moves away from Command1.
    if (focus != "Command1")
        QCOMPARE(focusName(screen), focus);
}

void TestArchive::rangeIncludesBothDays()
{
    TestDb db;
    FakePrompter prompter;
    // Each number is "S" plus the birth date, so the listed rows show which dates fell in range.
    for (const char *born : {"1985-08-31", "1985-09-01", "1986-02-14", "1986-08-31", "1986-09-01"})
        db.insertRow(Archive, student(QString("S") + born, "某", born));
    Frm_FindDangA query(1);
    showActive(query);
    runRange(&query, {"出生年月", "1985", "9", "1", "1986", "8", "31"});
    // openNext opens the screen the query hands its statement to, here the modification screen.
    const std::unique_ptr<QDialog> modification = openNext(query);
    QVERIFY(qobject_cast<Frm_UpdateDangA *>(modification.get()));
    QStringList numbers;
    for (const QString &key : shownKeys(modification.get()))
        numbers << key.section('|', 0, 0);
    numbers.sort();
    // Both end days are included, and their neighbours 1985-08-31 and 1986-09-01 are not.
    QCOMPARE(numbers, QStringList({"S1985-09-01", "S1986-02-14", "S1986-08-31"}));
    QVERIFY(prompter.shown().isEmpty());
}

// --- modification screen --------------------------------------------------------------------

void TestArchive::modifyRewritesTheClickedRecord()
{
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Archive, student("2004001", "张三", "1985-01-02", "旧备注"));
    db.insertRow(Archive, student("2004001", "张四", "1985-03-04", "旧备注"));
    db.insertRow(Archive, student("2004002", "李四"));
    // Built with the statement for number 2004001, so only the two records of that number are
    // listed.
    Frm_UpdateDangA screen(Statement(Head + "学号 = ?", {"2004001"}), 1);
    showActive(screen);
    QCOMPARE(shownKeys(&screen), QStringList({"2004001|张三", "2004001|张四"}));

    // The click copies the whole row, dates included.
    clickRow(gridOf(&screen), 1);
    // The texts skip the dates, so the empty birth argument plays no part.
    QCOMPARE(boxTexts(&screen, ModifyBoxes), textsOf(student("2004001", "张四", "", "旧备注")));
    QCOMPARE(control<QDateEdit>(&screen, "DTPicker1")->date(), QDate(1985, 3, 4));
    QCOMPARE(control<QDateEdit>(&screen, "DTPicker2")->date(), QDate(2004, 9, 1));

    type(&screen, "Text2", "张思");
    // An empty 专业 is accepted and stored as an empty string.
    type(&screen, "Text4", "");
    type(&screen, "DTPicker1", "1985-03-05");
    type(&screen, "DTPicker2", "2004-09-02");
    type(&screen, "Text13", "转专业");
    prompter.script({Answer::Yes});
    press(&screen, "Command1");

    // One question, answered Yes by the script.
    QCOMPARE(prompter.shown(), QList<Prompt>({ModifyQuestion}));
    QStringList changed = student("2004001", "张思", "1985-03-05", "转专业");
    changed[3] = "";
    changed[12] = "2004-09-02";
    // Only the clicked record changes; 2004001 张三 is untouched.
    QCOMPARE(db.rows(Stored), QList<QStringList>({student("2004001", "张三", "1985-01-02", "旧备注"), changed,
                                                  student("2004002", "李四")}));
    // The grid lists every record; the boxes are empty.
    QCOMPARE(shownKeys(&screen), QStringList({"2004001|张三", "2004001|张思", "2004002|李四"}));
    QCOMPARE(boxTexts(&screen, ModifyBoxes), QStringList(12, QString()));

    // An empty remark box keeps the stored remark.
    clickRow(gridOf(&screen), 2);
    type(&screen, "Text13", "");
    prompter.script({Answer::Yes});
    press(&screen, "Command1");
    // 李四's remark stays the single blank it was stored with.
    QCOMPARE(db.rows(Stored).last().last(), QString(" "));
}

void TestArchive::modifyTouchesOnlyTheChosenRecord_data()
{
    addModifyColumns(); // grid rows in stored order
    const QStringList changed{ModifyQuestion.text};
    const QStringList twin{ModifyQuestion.text, "该学生档案已经存在，请重新输入！"};
    // Forty thousand characters.
    const QString longAddress = QString(40000, QChar(u'路'));
    // 2004001 张四 has no birth date, an enrolment date the pickers cannot show, no postcode
    // and an address longer than a text box holds by default.
    QTest::newRow("origin of the row with gaps") << QList<int>{0, 1} << QStringList{"Text8=上海"} << changed
                                                 << QStringList{"1:籍贯=上海"};
    QTest::newRow("a birth date picked for it") << QList<int>{0, 1} << QStringList{"DTPicker1=1986-01-02"} << changed
                                                << QStringList{"1:出生年月=1986-01-02"};
    QTest::newRow("the long address lengthened") << QList<int>{1} << QStringList{"Text9=" + longAddress + "号"}
                                                 << changed << QStringList{"1:家庭地址=" + longAddress + "号"};
    // Even an unchanged record gets the question, and nothing is written.
    QTest::newRow("nothing changed") << QList<int>{1} << QStringList{} << changed << QStringList{};
    // The number is never changed here: typed over the clicked record's, the clerk is told
    // before the question, and nothing is written.
    QTest::newRow("number typed over the click") << QList<int>{0} << QStringList{"Text1=2004002", "Text8=上海"}
                                                 << QStringList{"本窗口不能修改学号：所选记录的学号是“2004001”，您输入的是“2004002”。请把学号改回“2004001”后再修改。"} << QStringList{};
    // A second 2004001 张四 would result: the question is asked, then the duplicate message, and
    // nothing is written.
    QTest::newRow("name of another record of the number") << QList<int>{0} << QStringList{"Text2=张四"} << twin
                                                          << QStringList{};
    // Trimmed, " 张四" is the same name.
    QTest::newRow("the same name with blanks") << QList<int>{0} << QStringList{"Text2= 张四"} << twin << QStringList{};
    // A name already used under another number is allowed.
    QTest::newRow("name of a record of another number") << QList<int>{0} << QStringList{"Text2=李四"} << changed
                                                        << QStringList{"0:姓名=李四"};
}

void TestArchive::modifyTouchesOnlyTheChosenRecord()
{
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Archive, student("2004001", "张三", "1985-01-02", "旧备注"));
    // Inserted field by field, leaving out 出生年月 and 邮政编码 so they stay NULL.
    db.insert(Archive, {{"学号", "2004001"}, {"姓名", "张四"}, {"年级", "2004"}, {"专业", "计算机"}, {"性别", "男"},
                        {"民族", "汉"}, {"籍贯", "浙江"}, {"政治面貌", "团员"}, {"家庭地址", QString(40000, QChar(u'路'))},
                        {"联系电话", "0571-88888888"}, {"入学时间", "八六年九月"}, {"备注", " "}});
    db.insertRow(Archive, student("2004002", "李四"));
    // 性别 = 男 lists all three records.
    Frm_UpdateDangA screen(Statement(Head + "性别 = ?", {"男"}), 1);
    showActive(screen);
    runModifyCase(&screen, prompter, db,
                  {Stored, schema::fieldsOf(Archive), ModifyBoxes, 1, {"DTPicker1", "DTPicker2"}});
}

void TestArchive::aDateTheRowLacksIsChosenFromWhereThePickerWas()
{
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Archive, student("2004001", "张三", "1985-01-02"));
    db.insert(Archive, {{"学号", "2004002"}, {"姓名", "李四"}, {"性别", "男"}}); // no dates at all
    Frm_UpdateDangA screen(Statement(Head + "性别 = ?", {"男"}), 1);
    showActive(screen);
    // Row 0 first, so the pickers hold 1985-01-02 and 2004-09-01 when row 1's missing dates are
    // shown as 未设置.
    clickRow(gridOf(&screen), 0);
    clickRow(gridOf(&screen), 1);
    QCOMPARE(boxTexts(&screen, {"DTPicker1", "DTPicker2"}), QStringList({"未设置", "未设置"}));

    // The calendar opens on the month the picker showed, not in 1752; closed without a
    // choice, it leaves no date.
    QCalendarWidget *calendar = openCalendar(&screen, "DTPicker1");
    QVERIFY(calendar);
    // The calendar shows January 1985, the month of the date the picker last held.
    QCOMPARE(QDate(calendar->yearShown(), calendar->monthShown(), 1), QDate(1985, 1, 1));
    QTest::keyClick(calendar->window(), Qt::Key_Escape);
    QVERIFY(!calendar->isVisible());
    // Escape leaves the picker unset.
    QCOMPARE(textOf(&screen, "DTPicker1"), QString("未设置"));
    // A step of the keyboard starts from that date as well; digits are typed from the year on.
    auto *birth = control<QDateEdit>(&screen, "DTPicker1");
    birth->setFocus();
    // Up steps from 1985-01-02 to 1986-01-02.
    QTest::keyClick(birth, Qt::Key_Up);
    QCOMPARE(textOf(&screen, "DTPicker1"), QString("1986-01-02"));
    // Clicking the row again unsets the picker.
    clickRow(gridOf(&screen), 1);
    QCOMPARE(textOf(&screen, "DTPicker1"), QString("未设置"));
    birth->setFocus();
    // Eight digits fill year, month and day in that order.
    QTest::keyClicks(birth, "19860304");
    QCOMPARE(textOf(&screen, "DTPicker1"), QString("1986-03-04"));
    prompter.script({Answer::Yes});
    press(&screen, "Command1");

    QCOMPARE(prompter.texts(), QStringList{ModifyQuestion.text});
    // The untouched enrolment picker leaves 入学时间 NULL.
    QCOMPARE(db.rows("select 出生年月, 入学时间 from 学生档案 where 学号 = ?", {"2004002"}),
             QList<QStringList>({{"1986-03-04", "<NULL>"}}));
}

void TestArchive::modifyRefusals_data()
{
    QTest::addColumn<int>("adminFlag");
    QTest::addColumn<QStringList>("typed"); // Text1, Text2, Combo2
    QTest::addColumn<Prompt>("prompt");

    const QStringList filled{"2004001", "张三", "男"};
    const Prompt notFilled{QStringLiteral("请填写要修改学生档案资料的内容！")};
    // Flag 0 refuses with its own title and icon, whatever is typed.
    QTest::newRow("ordinary user") << 0 << filled
                                   << Prompt{"对不起，您没有这个权限！", "提示", ui::Buttons::Ok, ui::Icon::Exclamation};
    // A number of one blank counts as empty.
    QTest::newRow("number blank") << 1 << QStringList{" ", "张三", "男"} << notFilled;
    QTest::newRow("name empty") << 1 << QStringList{"2004001", "", "男"} << notFilled;
    QTest::newRow("sex empty") << 1 << QStringList{"2004001", "张三", ""} << notFilled;
    // The number is matched untrimmed, so "2004001 " finds nothing.
    QTest::newRow("number typed with a blank") << 1 << QStringList{"2004001 ", "张三", "男"}
                                               << Prompt{"没有找到要修改的记录！"};
}

void TestArchive::modifyRefusals()
{
    QFETCH(int, adminFlag);
    QFETCH(QStringList, typed);
    QFETCH(Prompt, prompt);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Archive, student("2004001", "张三"));
    Frm_UpdateDangA screen(Statement(Head + "学号 = ?", {"2004001"}), qint16(adminFlag));
    showActive(screen);
    typeInto(&screen, {"Text1", "Text2", "Combo2"}, typed);
    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({prompt}));
    QCOMPARE(db.rows(Stored), QList<QStringList>({student("2004001", "张三")}));
    // Every refusal leaves the typed texts in the boxes.
    QCOMPARE(boxTexts(&screen, {"Text1", "Text2", "Combo2"}), typed);
}

void TestArchive::modifyAnsweredNoResets()
{
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Archive, student("2004001", "张三"));
    db.insertRow(Archive, student("2004002", "李四"));
    Frm_UpdateDangA screen(Statement(Head + "学号 = ?", {"2004001"}), 1);
    showActive(screen);
    // Typed without clicking a row.
    typeInto(&screen, {"Text1", "Text2", "Combo2"}, {"2004001", "张", "女"});
    prompter.script({Answer::No});
    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({ModifyQuestion}));
    // No writes nothing; the grid then lists every record and the boxes are emptied.
    QCOMPARE(db.rows(Stored), QList<QStringList>({student("2004001", "张三"), student("2004002", "李四")}));
    QCOMPARE(shownKeys(&screen), QStringList({"2004001|张三", "2004002|李四"}));
    QCOMPARE(boxTexts(&screen, ModifyBoxes), QStringList(12, QString()));

    checkBackOpensAFreshQuery(screen, "Frm_FindDangA");
}

void TestArchive::menuCommandsOpenTheScreens()
{
    TestDb db;
    // runCommand returns each opened screen's object name and title.
    QCOMPARE(runCommand("Mun_AddDangA"), QStringList({"Frm_AddDangA", "学生档案增加"}));
    QCOMPARE(runCommand("Mun_FindDangA"), QStringList({"Frm_FindDangA", "学生档案查询"}));
}

QTEST_MAIN(TestArchive)
#include "tst_archive.moc"
