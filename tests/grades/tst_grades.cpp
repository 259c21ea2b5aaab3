/*
 * Drives the grade entry, violation, query and modification screens against a scratch database and
 * checks what each one stores, lists and prompts. Most slots create a TestDb and a FakePrompter,
 * insert rows, open a screen, type into named controls and press buttons. They then compare the
 * prompts shown, the rows read back through Stored and the grid contents. Grade and violation rows
 * share one table; the helpers here build twelve-field rows and map them onto the eight boxes and
 * ten grid columns each screen uses. The data slots feed screen names, typed texts and expected
 * results through QTest data tables.
 */
#include "engine/schema.h"
#include "grades/frm_addchengj.h"
#include "grades/frm_findchengj.h"
#include "grades/frm_struweig.h"
#include "grades/frm_updatechengj.h"
#include "reports/frm_countchengj.h"
#include "support/entrycases.h"
#include "support/fakeprompter.h"
#include "support/fakeviewer.h"
#include "support/modifycases.h"
#include "support/screendriver.h"
#include "support/subjectscreens.h"
#include "support/testdb.h"
#include "ui/recordgrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using ui::Answer;
using ui::Prompt;

namespace {

// The single table that holds both grade rows and violation rows; every insertRow in this file
// targets it.
const QString Grades = QStringLiteral("成绩表");
// Reads all twelve stored fields back in insertion order (order by id). So rows(Stored).last() is
// the newest row, and positions 0 to 11 match the lists gradeRow and violationRow build.
const QString Stored = QStringLiteral("select 学号, 姓名, 年级, 专业, 学期, 考试时间, 考试科目, 考试地点, 课程性质, "
                                      "科目分数, 违纪类型, 备注 from 成绩表 order by id");
// Prefix of every statement the query and modification screens are checked against; an expected
// statement is built as Head plus its condition, e.g. Head + "学号 = ?".
const QString Head = QStringLiteral("select * from 成绩表 where ");
// Marks a field stored without a value; textsOf and gridLine turn it into an empty text.
const QString NoValue = TestDb::Null;
// The refusal both entry screens give on delete when a required box is unfilled.
const QString DeleteNotFilled = QStringLiteral("请填写要删除成绩的资料！");
// Given by delete and modify when more than one stored row matches the typed number and no grid
// row identifies the one meant.
const QString Several = QStringLiteral("有多条记录符合条件，请先在表格中选择要操作的记录！");

// The two grid layouts share their first eight columns and differ only in the last two: course
// kind and score here, violation kind and remark below.
const QStringList GradeColumns{"学号", "姓名", "年级", "专业", "学期", "考试时间", "考试科目", "考试地点", "课程性质", "科目分数"};
const QStringList ViolationColumns{"学号", "姓名", "年级", "专业", "学期", "考试时间", "考试科目", "考试地点", "违纪类型", "备注"};

// The eight text inputs of each screen in the order they are copied and emptied, and the
// stored fields (by position in `Stored`) they show.
const QStringList GradeBoxes{"Text1", "Text2", "Text3", "Text4", "Text6", "Text7", "Combo2", "Text8"};
// Positions in Stored for each box: Combo2 shows field 8 (课程性质) and Text8 field 9 (科目分数). The term
// and exam date (4 and 5) are held by the pickers, not by boxes.
const QList<int> GradeFields{0, 1, 2, 3, 6, 7, 8, 9};
const QStringList ViolationBoxes{"Text1", "Text2", "Text3", "Text4", "Text6", "Text7", "Text8", "Text9"};
// The last two violation boxes show fields 10 and 11, the violation kind and remark.
const QList<int> ViolationFields{0, 1, 2, 3, 6, 7, 10, 11};

bool isGradeScreen(const QString &screen)
{
    // Any name other than the violation screen counts as a grade screen, so the query and
    // modification screens also take the grade branches.
    return screen != QLatin1String("Frm_StruWeiG");
}

// A stored grade row, its twelve fields in table order; no violation kind, no remark.
QStringList gradeRow(const QString &number, const QString &name = "张三", const QString &score = "85",
                     const QString &term = "2005-02-20", const QString &exam = "2005-06-28")
{
    // Defaults give term 2005-02-20 and exam date 2005-06-28; fields 10 and 11 stay NoValue.
    return {number, name, "2004", "计算机", term, exam, "高等数学", "301", "必修", score, NoValue, NoValue};
}

// A stored violation row: no course kind, no score.
QStringList violationRow(const QString &number, const QString &name = "李四", const QString &kind = "作弊",
                         const QString &remark = "当场发现")
{
    // Fields 8 and 9 (course kind and score) stay NoValue, so a grade screen sees this row with an
    // empty Combo2 and Text8.
    return {number, name, "2004", "计算机", "2005-02-20", "2005-06-28", "高等数学", "301", NoValue, NoValue, kind, remark};
}

// The texts a screen's boxes take of a row (a field without a value gives "").
QStringList textsOf(const QStringList &row, const QList<int> &fields)
{
    // Example: gradeRow("2004001") with GradeFields gives
    // {"2004001","张三","2004","计算机","高等数学","301","必修","85"}.
    QStringList texts;
    for (int field : fields)
        texts << (row.at(field) == NoValue ? QString() : row.at(field));
    return texts;
}

// A stored row as a grid shows it: the ten columns of the grade or the violation grid.
QString gridLine(const QStringList &row, bool gradeGrid)
{
    // Takes fields 0 to 7, then 8 and 9 for the grade grid or 10 and 11 for the violation grid,
    // joined with '|'. A violation row on the grade grid ends "…|301||".
    return textsOf(row, {0, 1, 2, 3, 4, 5, 6, 7, gradeGrid ? 8 : 10, gradeGrid ? 9 : 11}).join('|');
}

void setPicker(QWidget *screen, const QString &name, const QDate &date)
{
    control<QDateEdit>(screen, name)->setDate(date);
}

QDate pickerDate(QWidget *screen, const QString &name)
{
    return control<QDateEdit>(screen, name)->date();
}

// Fills the condition rows (field, operator, value twice), chooses AND/OR ("" for neither)
// and presses "查询".
void runConditions(QWidget *screen, const QStringList &rows)
{
    // Option3 selects the condition mode before the rows are filled; dateRangeQuery shows that the
    // chosen mode decides which controls are read.
    press(screen, "Option3");
    // The first six entries fill Combo1, Combo2 and Text1 for the first condition, then Combo3,
    // Combo4 and Text2 for the second.
    typeInto(screen, {"Combo1", "Combo2", "Text1", "Combo3", "Combo4", "Text2"}, rows.mid(0, 6));
    // An empty seventh entry leaves both connector options unchecked, which the "no connector"
    // case relies on.
    if (!rows.at(6).isEmpty())
        press(screen, rows.at(6) == "AND" ? "Option1" : "Option2");
    press(screen, "Command1");
}


} // namespace

// Each slot ending in _data fills the table that the slot of the same name fetches from; the other
// slots run once.
class TestGrades : public QObject
{
    Q_OBJECT
private slots:
    void screensAsLaidOut_data();
    void screensAsLaidOut();

    // grade entry and violation screens
    void addStoresWhatWasTyped_data();
    void addStoresWhatWasTyped();
    void oneRowPerNumber_data();
    void oneRowPerNumber();
    void requiredInputs_data();
    void requiredInputs();
    void gridsShowTheirOwnColumns_data();
    void gridsShowTheirOwnColumns();
    void deleteActsOnTheClickedRow_data();
    void deleteActsOnTheClickedRow();
    // Runs without a data table: it enters several scores through the entry screens and reads the
    // failing ones back from the report screen.
    void failingScoresReachTheReport();

    // query screen
    void conditionQuery_data();
    void conditionQuery();
    void dateRangeQuery_data();
    void dateRangeQuery();

    // modification screen
    void modifyRewritesTheClickedRow();
    void modifyTouchesOnlyTheChosenRow_data();
    void modifyTouchesOnlyTheChosenRow();
    void modifyRefusals_data();
    void modifyRefusals();
    void menuCommandsOpenTheScreens();
};

// --- layout ---------------------------------------------------------------------------------

void TestGrades::screensAsLaidOut_data()
{
    // Each row names a screen, then a caption text, a size and a list of its control names.
    addLayoutColumns();

    QTest::newRow("grade entry") << "Frm_AddChengJ" << "成绩增加" << QSize(684, 424)
        << QStringList{"Text1", "Text2", "Text3", "Text4", "DTPicker1", "DTPicker2", "Text6", "Text7", "Combo2",
                       "Text8", "DataGrid1", "Command1", "Command2", "Command3"};
    QTest::newRow("violations") << "Frm_StruWeiG" << "学生考试违规管理" << QSize(684, 456)
        << QStringList{"Text1", "Text2", "Text3", "Text4", "DTPicker1", "DTPicker2", "Text6", "Text7", "Text8",
                       "Text9", "DataGrid1", "Command1", "Command2", "Command3"};
    // The modification screen lists DTPicker2 before DTPicker1 and Command3 before Command2,
    // unlike the entry screen; modifyRewritesTheClickedRow shows DTPicker2 holds the term there.
    QTest::newRow("modification") << "Frm_UpdateChengJ" << "成绩修改" << QSize(684, 424)
        << QStringList{"Text1", "Text2", "Text3", "Text4", "DTPicker2", "DTPicker1", "Text6", "Text7", "Combo2",
                       "Text8", "DataGrid1", "Command1", "Command3", "Command2"};
    // The condition controls come first, then Option4 with Combo5 to Combo11 for the date range.
    QTest::newRow("query") << "Frm_FindChengJ" << "成绩查询" << QSize(658, 373)
        << QStringList{"Option3", "Combo1", "Combo2", "Text1", "Combo3", "Combo4", "Text2", "Option1", "Option2",
                       "Option4", "Combo5", "Combo6", "Combo7", "Combo8", "Combo9", "Combo10", "Combo11",
                       "Command1", "Command3"};
}

void TestGrades::screensAsLaidOut()
{
    QFETCH(QString, screen);
    TestDb db;
    FakePrompter prompter;
    // One grade row and one violation row, so each grid must show both kinds; the violation row's
    // number sorts first.
    db.insertRow(Grades, gradeRow("2004002"));
    db.insertRow(Grades, violationRow("2004001"));
    // Only the modification screen's listing follows this statement: it alone shows just 2004002
    // below.
    const std::unique_ptr<QDialog> form = openLayoutCase(Statement(Head + "学号 = ?", {"2004002"}));
    QVERIFY(form);
    // Every combo box on every screen is expected at 12 points.
    for (QComboBox *combo : form->findChildren<QComboBox *>())
        QCOMPARE(combo->font().pointSizeF(), 12.0);

    if (screen == "Frm_FindChengJ") {
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo3")),
                 QStringList({"学号", "姓名", "年级", "专业", "考试科目", "考试地点", "课程性质", "科目分数"}));
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo2")), QStringList{"="});
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo5")), QStringList({"学期", "考试时间"}));
        const QStringList years = comboItems(control<QComboBox>(form.get(), "Combo6"));
        QCOMPARE(years.size(), 12);
        // Twelve years whose first is 1999 and last 2010, i.e. 1999 to 2010 inclusive.
        QCOMPARE(years.first() + years.last(), QString("19992010"));
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo10")).size(), 12);
        // Combo10 holds twelve entries and Combo8 ends at 31.
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo8")).last(), QString("31"));
        // No mode option starts checked, so nothing is chosen when the screen opens.
        for (const char *option : {"Option1", "Option2", "Option3", "Option4"})
            QVERIFY(!control<QAbstractButton>(form.get(), option)->isChecked());
        press(form.get(), "Command3");
    } else {
        const bool grades = isGradeScreen(screen);
        // Only grade screens have the course-kind combo, with exactly these three choices.
        if (grades)
            QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo2")), QStringList({"必修", "选修", "自开"}));
        QCOMPARE(gridOf(form.get())->fieldNames(), grades ? GradeColumns : ViolationColumns);
        // The entry screens list in number order, 2004001 before 2004002, although 2004002 was
        // inserted first.
        QCOMPARE(shownKeys(form.get()), screen == "Frm_UpdateChengJ" ? QStringList{"2004002|张三"}
                                                                         : QStringList({"2004001|李四", "2004002|张三"}));
        // Delete starts disabled on the grade entry screen and enabled on the violation screen; on
        // the modification screen Command2 is the close button instead.
        if (screen != "Frm_UpdateChengJ")
            QCOMPARE(control<QPushButton>(form.get(), "Command2")->isEnabled(), screen == "Frm_StruWeiG");
        press(form.get(), screen == "Frm_UpdateChengJ" ? "Command2" : "Command3");
    }
    // The close button must hide the dialog without raising any prompt.
    QVERIFY(!form->isVisible());
    QVERIFY(prompter.shown().isEmpty());
}

// --- entry and violation screens ------------------------------------------------------------

void TestGrades::addStoresWhatWasTyped_data()
{
    QTest::addColumn<QString>("screen");
    // When false the pickers are left as opened, and the stored dates must be 2004-05-11.
    QTest::addColumn<bool>("setDates"); // DTPicker1 2005-02-20, DTPicker2 2005-06-28
    QTest::addColumn<QStringList>("typed"); // the eight boxes
    QTest::addColumn<QStringList>("stored"); // the twelve fields

    // With untouched pickers both stored dates are 2004-05-11, while the boxes hold the default
    // grade texts.
    const QStringList grade = gradeRow("2004001");
    QTest::newRow("grade, untouched pickers") << "Frm_AddChengJ" << false << textsOf(grade, GradeFields)
                                              << gradeRow("2004001", "张三", "85", "2004-05-11", "2004-05-11");
    // Blanks around the number, an apostrophe in the name and the text score "优" are all stored
    // unchanged.
    QStringList typedGrade = gradeRow(" 2004001 ", "O'Brien", "优");
    // A typed course kind outside the combo's three choices is stored as typed.
    typedGrade[8] = "重修";
    QTest::newRow("grade, typed kind, text score, blanks kept") << "Frm_AddChengJ" << true
                                                                << textsOf(typedGrade, GradeFields) << typedGrade;
    // An empty kind is stored as "", but an empty remark is stored as a single blank " ".
    QTest::newRow("violation, empty kind and remark")
        << "Frm_StruWeiG" << true << textsOf(violationRow("2004001", "李四", "", ""), ViolationFields)
        << violationRow("2004001", "李四", "", " ");
    // Non-empty blank texts in the kind and remark are stored without trimming.
    QTest::newRow("violation, kind and remark as typed")
        << "Frm_StruWeiG" << true << textsOf(violationRow("2004001", "李四", " 夹带 ", "  "), ViolationFields)
        << violationRow("2004001", "李四", " 夹带 ", "  ");
}

void TestGrades::addStoresWhatWasTyped()
{
    QFETCH(QString, screen);
    QFETCH(bool, setDates);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, stored);
    TestDb db;
    FakePrompter prompter;
    // An existing row numbered 2004009 makes the new row list before it, so the grid has two rows
    // with the new one first.
    db.insertRow(Grades, gradeRow("2004009", "王五"));
    std::unique_ptr<QDialog> form = makeScreen(screen);
    showActive(*form);
    const QStringList boxes = isGradeScreen(screen) ? GradeBoxes : ViolationBoxes;
    typeInto(form.get(), boxes, typed);
    if (setDates) {
        setPicker(form.get(), "DTPicker1", QDate(2005, 2, 20));
        setPicker(form.get(), "DTPicker2", QDate(2005, 6, 28));
    }
    // Command1 is the add button on both screens.
    press(form.get(), "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({{"添加成功!"}}));
    // The newest row by id is the added one and must match all twelve fields.
    QCOMPARE(db.rows(Stored).last(), stored);
    // Listed in number order (before 2004009), the boxes emptied, the pickers kept.
    QCOMPARE(shownRows(gridOf(form.get())).first(), gridLine(stored, isGradeScreen(screen)));
    QCOMPARE(shownRows(gridOf(form.get())).size(), 2);
    QCOMPARE(boxTexts(form.get(), boxes), QStringList(8, QString()));
    // The pickers keep their dates after the add: either the set exam date or the 2004-05-11
    // default.
    QCOMPARE(pickerDate(form.get(), "DTPicker2"), setDates ? QDate(2005, 6, 28) : QDate(2004, 5, 11));
    // After an add, delete is enabled only on the violation screen; the grade screen keeps it as
    // it started.
    QCOMPARE(control<QPushButton>(form.get(), "Command2")->isEnabled(), !isGradeScreen(screen));
}

void TestGrades::oneRowPerNumber_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("refused");

    // A number may appear only once in the table, whatever the kind of either row: grade and
    // violation rows block each other.
    QTest::newRow("grade for a number with a violation") << "Frm_AddChengJ" << violationRow("2004001") << "2004001"
                                                         << true;
    QTest::newRow("grade for a number with a grade") << "Frm_AddChengJ" << gradeRow("2004001") << "2004001" << true;
    QTest::newRow("violation for a number with a grade") << "Frm_StruWeiG" << gradeRow("2004001") << "2004001"
                                                         << true;
    QTest::newRow("violation for a number with a violation") << "Frm_StruWeiG" << violationRow("2004001")
                                                             << "2004001" << true;
    // The number is compared as typed: a leading blank makes another student number.
    QTest::newRow("grade, number with a leading blank") << "Frm_AddChengJ" << violationRow("2004001") << " 2004001"
                                                        << false;
    QTest::newRow("violation, number with a trailing blank") << "Frm_StruWeiG" << gradeRow("2004001") << "2004001 "
                                                             << false;
}

void TestGrades::oneRowPerNumber()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, existing);
    QFETCH(QString, number);
    QFETCH(bool, refused);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Grades, existing);
    std::unique_ptr<QDialog> form = makeScreen(screen);
    showActive(*form);
    const bool grades = isGradeScreen(screen);
    // Bundles the boxes, the read-back query and the refusal message; the two screens word their
    // refusal differently.
    const EntryScreen entry{grades ? GradeBoxes : ViolationBoxes, Stored,
                            grades ? "该学生成绩已经存在，请重新输入！" : "该学生已经存在，请重新输入！"};
    // checkAddition types these texts and presses add, and is told whether a refusal is expected.
    checkAddition(form.get(), prompter, db, entry,
                  grades ? textsOf(gradeRow(number, "赵六"), GradeFields)
                         : textsOf(violationRow(number, "赵六"), ViolationFields),
                  refused);
    // On acceptance both rows are stored, the existing one first, keyed number|name.
    if (!refused)
        QCOMPARE(db.keys(Stored), QStringList({existing.at(0) + '|' + existing.at(1), number + "|赵六"}));
}

void TestGrades::requiredInputs_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("blank");
    QTest::addColumn<QString>("message");

    // All eight grade boxes are required, for add as well as for delete.
    for (const QString &box : GradeBoxes) {
        QTest::addRow("grade 增加, %s", qPrintable(box)) << "Frm_AddChengJ" << "Command1" << box
                                                         << "成绩资料不能为空,请填写！";
        QTest::addRow("grade 删除, %s", qPrintable(box)) << "Frm_AddChengJ" << "Command2" << box << DeleteNotFilled;
    }
    // Only the first six violation boxes are required; Text8 and Text9 (kind and remark) may be
    // empty, matching the empty-kind add case.
    for (const QString &box : ViolationBoxes.mid(0, 6)) {
        QTest::addRow("violation 增加, %s", qPrintable(box)) << "Frm_StruWeiG" << "Command1" << box
                                                             << "学生考试违规资料不能为空,请填写！";
        QTest::addRow("violation 删除, %s", qPrintable(box)) << "Frm_StruWeiG" << "Command2" << box
                                                             << DeleteNotFilled;
    }
}

void TestGrades::requiredInputs()
{
    QFETCH(QString, screen);
    QFETCH(QString, button);
    QFETCH(QString, blank);
    QFETCH(QString, message);
    TestDb db;
    FakePrompter prompter;
    const QStringList row = isGradeScreen(screen) ? gradeRow("2004001") : violationRow("2004001");
    db.insertRow(Grades, row);
    std::unique_ptr<QDialog> form = makeScreen(screen);
    showActive(*form);
    clickRow(gridOf(form.get()), 0); // fills every box (and enables "删除" where it starts disabled)
    // A box holding only two blanks counts as unfilled.
    type(form.get(), blank, "  ");
    const QStringList boxes = isGradeScreen(screen) ? GradeBoxes : ViolationBoxes;
    const QStringList before = boxTexts(form.get(), boxes);
    press(form.get(), button);

    // The refusal is the single prompt; the table and every box stay as they were.
    QCOMPARE(prompter.shown(), QList<Prompt>({{message}}));
    QCOMPARE(db.rows(Stored), QList<QStringList>({row}));
    QCOMPARE(boxTexts(form.get(), boxes), before);
}

void TestGrades::gridsShowTheirOwnColumns_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("grade entry") << "Frm_AddChengJ";
    QTest::newRow("violations") << "Frm_StruWeiG";
}

// Both screens list every row; a click copies the row of the other kind with empty texts
// where it has no value. A grade row can be deleted from the violation screen, while a
// violation row lacks the inputs the grade screen's delete requires.
void TestGrades::gridsShowTheirOwnColumns()
{
    QFETCH(QString, screen);
    TestDb db;
    FakePrompter prompter;
    const QStringList grade = gradeRow("2004001", "张三", "90");
    const QStringList violation = violationRow("2004002");
    // The violation is inserted first, yet the grid lists the grade first because its number
    // 2004001 is lower.
    db.insertRow(Grades, violation);
    db.insertRow(Grades, grade);
    std::unique_ptr<QDialog> form = makeScreen(screen);
    showActive(*form);
    const bool grades = isGradeScreen(screen);
    QCOMPARE(shownRows(gridOf(form.get())), QStringList({gridLine(grade, grades), gridLine(violation, grades)}));

    const QStringList other = grades ? violation : grade;
    const QStringList boxes = grades ? GradeBoxes : ViolationBoxes;
    // Set before the click, to show that copying a row leaves the pickers alone on these screens.
    setPicker(form.get(), "DTPicker1", QDate(2006, 1, 1));
    // The clicked row is the other kind: index 1 (the violation) on the grade grid, index 0 (the
    // grade) on the violation grid.
    clickRow(gridOf(form.get()), grades ? 1 : 0);
    QCOMPARE(boxTexts(form.get(), boxes), textsOf(other, grades ? GradeFields : ViolationFields));
    QCOMPARE(pickerDate(form.get(), "DTPicker1"), QDate(2006, 1, 1));
    QVERIFY(control<QPushButton>(form.get(), "Command2")->isEnabled());

    prompter.script({Answer::Yes});
    press(form.get(), "Command2");
    if (grades) {
        // The copied violation leaves Combo2 and Text8 empty, so the grade screen's delete refuses
        // and nothing is removed.
        QCOMPARE(prompter.shown(), QList<Prompt>({{DeleteNotFilled}}));
        QCOMPARE(db.rows(Stored), QList<QStringList>({violation, grade}));
    } else {
        // The violation screen asks its question and deletes the grade row, then lists only the
        // violation and empties the boxes.
        QCOMPARE(prompter.shown(), QList<Prompt>({DeleteQuestion}));
        QCOMPARE(db.rows(Stored), QList<QStringList>({violation}));
        QCOMPARE(shownRows(gridOf(form.get())), QStringList{gridLine(violation, false)});
        QCOMPARE(boxTexts(form.get(), boxes), QStringList(8, QString()));
    }
}

void TestGrades::deleteActsOnTheClickedRow_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("clicked"); // grid row
    // A null string keeps the number copied by the click, while any other value is typed over it.
    QTest::addColumn<QString>("number"); // typed over the copied number; null: as copied
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("remaining");

    // Grid order: 2004001 张三, 2004001 张四, 2004002 李四 (a file from elsewhere may hold
    // several rows of one number).
    const QString question = DeleteQuestion.text;
    for (const QString screen : {"Frm_AddChengJ", "Frm_StruWeiG"}) {
        // Latin-1 bytes give addRow a %s argument for the row name.
        const QByteArray s = screen.toLatin1();
        // Clicking 2004001 张四 deletes only that row, though 张三 shares its number; remaining keys
        // follow stored order, so 李四 comes first.
        QTest::addRow("%s, second of one number", s.data()) << screen << 1 << QString() << Answer::Yes << question
                                                            << QStringList{"2004002|李四", "2004001|张三"};
        QTest::addRow("%s, first of one number", s.data()) << screen << 0 << QString() << Answer::Yes << question
                                                           << QStringList{"2004002|李四", "2004001|张四"};
        QTest::addRow("%s, answered No", s.data()) << screen << 1 << QString() << Answer::No << question
                                                   << QStringList{"2004002|李四", "2004001|张三", "2004001|张四"};
        // Typing 2004001 over the clicked 李四 row leaves two rows with that number and none
        // identified, so the Several refusal deletes nothing.
        QTest::addRow("%s, several of the typed number, none chosen", s.data())
            << screen << 2 << "2004001" << Answer::Yes << Several
            << QStringList{"2004002|李四", "2004001|张三", "2004001|张四"};
        // Typing 2004002 over the clicked 张三 row matches exactly one row, which is deleted.
        QTest::addRow("%s, one row of the typed number", s.data()) << screen << 0 << "2004002" << Answer::Yes
                                                                   << question
                                                                   << QStringList{"2004001|张三", "2004001|张四"};
        QTest::addRow("%s, no row of the typed number", s.data()) << screen << 0 << "2004003" << Answer::Yes
                                                                  << "没有找到要删除的记录！"
                                                                  << QStringList{"2004002|李四", "2004001|张三",
                                                                                 "2004001|张四"};
        // Blanks around the clicked row's own number still delete the clicked row only.
        QTest::addRow("%s, blanks typed around the clicked one's", s.data())
            << screen << 1 << " 2004001 " << Answer::Yes << question << QStringList{"2004002|李四", "2004001|张三"};
    }
}

void TestGrades::deleteActsOnTheClickedRow()
{
    QFETCH(QString, screen);
    QFETCH(int, clicked);
    QFETCH(QString, number);
    QFETCH(Answer, answer);
    QFETCH(QString, prompt);
    QFETCH(QStringList, remaining);
    TestDb db;
    FakePrompter prompter;
    // Stored order by id is 李四, 张三, 张四; the grid shows them in number order as listed in the data
    // slot.
    db.insertRow(Grades, gradeRow("2004002", "李四"));
    db.insertRow(Grades, gradeRow("2004001", "张三"));
    db.insertRow(Grades, violationRow("2004001", "张四"));
    std::unique_ptr<QDialog> form = makeScreen(screen);
    showActive(*form);
    clickRow(gridOf(form.get()), clicked);
    // The violation row lacks a course kind and a score, which the grade screen requires.
    if (isGradeScreen(screen))
        typeInto(form.get(), {"Combo2", "Text8"}, {"必修", "70"});
    // Tells an untouched number (null) apart from an empty one typed in.
    if (!number.isNull())
        type(form.get(), "Text1", number);
    prompter.script({answer});
    // Command2 is delete; the scripted answer is used only if the question is asked.
    press(form.get(), "Command2");

    QCOMPARE(prompter.texts(), QStringList{prompt});
    QCOMPARE(db.keys(Stored), remaining);
    // The grid is reloaded, so it lists exactly as many rows as remain stored.
    QCOMPARE(shownKeys(form.get()).size(), remaining.size());
    // After the question the boxes are emptied, whatever the answer; a refusal keeps them.
    QCOMPARE(textOf(form.get(), "Text2").isEmpty(), prompt == DeleteQuestion.text);
}

void TestGrades::failingScoresReachTheReport()
{
    TestDb db;
    FakePrompter prompter;
    FakeViewer viewer;
    {
        Frm_AddChengJ entry;
        showActive(entry);
        // Scores 55 and " 59.5" should count as failing; 75, 100, the text "优" and the violation
        // row without a score should not.
        const QList<QPair<QString, QString>> scores{
            {"2004001", "55"}, {"2004002", "75"}, {"2004003", "优"}, {"2004004", " 59.5"}, {"2004005", "100"}};
        for (const auto &[number, score] : scores) {
            typeInto(&entry, GradeBoxes, textsOf(gradeRow(number, "某", score), GradeFields));
            press(&entry, "Command1");
        }
        Frm_StruWeiG violations;
        showActive(violations);
        typeInto(&violations, ViolationBoxes, textsOf(violationRow("2004006"), ViolationFields));
        press(&violations, "Command1");
    }
    // Five grade adds plus one violation add, each confirmed once.
    QCOMPARE(prompter.texts(), QStringList(6, "添加成功!"));
    Frm_CountChengJ report;
    showActive(report);
    press(&report, "Check4"); // "不及格"
    press(&report, "Command1");

    QCOMPARE(viewer.shown().size(), 1);
    // The viewer records what the report handed to it; its last entry holds the rows to check.
    const reports::RowSet &rows = viewer.last().rows;
    QStringList numbers;
    for (int row = 0; row < rows.size(); ++row)
        numbers << rows.value(row, "学号").toString();
    // Sorted because the report's row order is not part of the check.
    numbers.sort();
    QCOMPARE(numbers, QStringList({"2004001", "2004004"}));
}

// --- query screen ---------------------------------------------------------------------------

void TestGrades::conditionQuery_data()
{
    QTest::addColumn<QStringList>("rows"); // field, operator, value of both rows, then AND/OR/""
    // An empty statement means the query must be refused with the message column's text.
    QTest::addColumn<QString>("sql"); // empty: refused with `message`
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("message");

    // Blanks around the value are dropped: " 1001 " is bound as "1001".
    QTest::newRow("学号 = 1001") << QStringList{"学号", "=", " 1001 ", "", "", "", ""} << Head + "学号 = ?"
                                << QVariantList{"1001"} << QString();
    QTest::newRow("two conditions, AND") << QStringList{"学号", "=", "1001", "专业", "=", "数学", "AND"}
                                         << Head + "学号 = ? and 专业 = ?" << QVariantList{"1001", "数学"} << QString();
    QTest::newRow("two conditions, OR") << QStringList{"专业", "=", "数学", "科目分数", "=", "90", "OR"}
                                        << Head + "专业 = ? or 科目分数 = ?" << QVariantList{"数学", "90"} << QString();
    // With the first condition empty only the second is used, and AND adds nothing.
    QTest::newRow("only row 2, AND") << QStringList{"", "", "", "姓名", "=", "张三", "AND"} << Head + "姓名 = ?"
                                     << QVariantList{"张三"} << QString();
    // "like" is not understood here.
    QTest::newRow("like beside =, OR") << QStringList{"姓名", "like", "张", "专业", "=", "数学", "OR"} << QString()
                                       << QVariantList() << "不能使用运算符“like”，请使用“=”！";
    QTest::newRow("LIKE only") << QStringList{"姓名", "LIKE", "张", "", "", "", ""} << QString() << QVariantList()
                               << "不能使用运算符“LIKE”，请使用“=”！";
    QTest::newRow("nothing entered") << QStringList{"", "", "", "", "", "", ""} << QString() << QVariantList()
                                     << "请输入查询类别！";
    // Two filled conditions with no connector chosen are refused.
    QTest::newRow("no connector") << QStringList{"学号", "=", "1001", "专业", "=", "数学", ""} << QString()
                                  << QVariantList() << "请选择连接方式！";
    // A field name not among the table's fields is refused before any statement is built.
    QTest::newRow("typed field not in the table") << QStringList{"班级", "=", "1", "", "", "", ""} << QString()
                                                  << QVariantList() << "查询类别不存在，请重新选择！";
}

void TestGrades::conditionQuery()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(QString, message);
    FakePrompter prompter;
    Frm_FindChengJ screen(1);
    showActive(screen);
    runConditions(&screen, rows);

    // Refusals come with the caption 警告; an accepted query is handed on as Statement(sql, values).
    if (sql.isEmpty())
        checkQueryRefused(screen, prompter, {message, "警告"});
    else
        checkHandedOver(screen, prompter, Statement(sql, values));
}

void TestGrades::dateRangeQuery_data()
{
    // The field name, then the start year, month and day, then the end year, month and day.
    QTest::addColumn<QStringList>("range");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("shown"); // numbers the modification screen lists

    // Both ends count: exam dates 2005-06-28 (row 2) and 2005-07-10 (row 3) are in, while
    // 2005-06-27 and 2006-07-11 are out. Bound values are zero-padded as 2005-06-28.
    QTest::newRow("exam dates, both ends included")
        << QStringList{"考试时间", "2005", "6", "28", "2005", "7", "10"} << Head + "考试时间>=? and 考试时间<= ?"
        << QVariantList{"2005-06-28", "2005-07-10"} << QStringList{"2", "3"};
    // Blanks around the field name are accepted. Terms 2005-09-01 and 2006-02-20 fall in, and
    // 2005-02-20 falls out.
    QTest::newRow("terms") << QStringList{" 学期 ", "2005", "9", "1", "2006", "2", "20"}
                           << Head + "学期>=? and 学期<= ?" << QVariantList{"2005-09-01", "2006-02-20"}
                           << QStringList{"3", "4"};
}

void TestGrades::dateRangeQuery()
{
    QFETCH(QStringList, range);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, shown);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Grades, gradeRow("1", "甲", "80", "2005-02-20", "2005-06-27"));
    db.insertRow(Grades, gradeRow("2", "乙", "80", "2005-02-20", "2005-06-28"));
    // A violation row given its own term and exam date, to show the range takes rows of either
    // kind.
    QStringList violation = violationRow("3", "丙");
    violation[4] = "2005-09-01";
    violation[5] = "2005-07-10";
    db.insertRow(Grades, violation);
    db.insertRow(Grades, gradeRow("4", "丁", "80", "2006-02-20", "2006-07-11"));
    Frm_FindChengJ query(1);
    showActive(query);
    // Condition boxes filled too: the mode decides which are read.
    typeInto(&query, {"Combo1", "Combo2", "Text1"}, {"学号", "=", "1"});
    runRange(&query, range);
    QVERIFY2(prompter.shown().isEmpty(), qPrintable(prompter.texts().join(',')));
    // The query hands its statement on to a newly opened modification screen, whose record source
    // must be the range statement.
    const std::unique_ptr<QDialog> modification = openNext(query);
    QVERIFY(qobject_cast<Frm_UpdateChengJ *>(modification.get()));
    QCOMPARE(gridOf(modification.get())->recordSource(), Statement(sql, values));
    QStringList numbers;
    for (const QString &key : shownKeys(modification.get()))
        numbers << key.section('|', 0, 0);
    numbers.sort();
    QCOMPARE(numbers, shown);
    // The modification grid keeps the grade columns even when a violation row is listed.
    QCOMPARE(gridOf(modification.get())->fieldNames(), GradeColumns);
}

// --- modification screen --------------------------------------------------------------------

void TestGrades::modifyRewritesTheClickedRow()
{
    TestDb db;
    FakePrompter prompter;
    const QStringList first = gradeRow("2004001", "张三", "85", "2005-02-20", "2005-06-28");
    const QStringList second = gradeRow("2004001", "张四", "45", "2005-09-01", "2006-01-10");
    const QStringList other = violationRow("2004002");
    db.insertRow(Grades, first);
    db.insertRow(Grades, second);
    db.insertRow(Grades, other);
    // The statement restricts the first listing to the two 2004001 rows, so the violation row is
    // hidden at first.
    Frm_UpdateChengJ screen(Statement(Head + "学号 = ?", {"2004001"}), 1);
    showActive(screen);
    QCOMPARE(shownRows(gridOf(&screen)), QStringList({gridLine(first, true), gridLine(second, true)}));

    // No writes nothing, yet lists every row and empties the boxes.
    clickRow(gridOf(&screen), 1);
    prompter.script({Answer::No});
    press(&screen, "Command1");
    QCOMPARE(prompter.shown(), QList<Prompt>({ModifyQuestion}));
    QCOMPARE(db.rows(Stored), QList<QStringList>({first, second, other}));
    // After answering No, the grid lists all three stored rows, including 2004002, which lies
    // outside the statement.
    QCOMPARE(shownKeys(&screen), QStringList({"2004001|张三", "2004001|张四", "2004002|李四"}));
    QCOMPARE(boxTexts(&screen, GradeBoxes), QStringList(8, QString()));

    // The click copies the whole row; DTPicker2 is the term, DTPicker1 the exam date.
    prompter.clear();
    clickRow(gridOf(&screen), 1);
    QCOMPARE(boxTexts(&screen, GradeBoxes), textsOf(second, GradeFields));
    QCOMPARE(pickerDate(&screen, "DTPicker2"), QDate(2005, 9, 1));
    QCOMPARE(pickerDate(&screen, "DTPicker1"), QDate(2006, 1, 10));
    // Each edit is typed: score, course kind, then both pickers as ISO dates.
    type(&screen, "Text8", "58");
    type(&screen, "Combo2", "选修");
    type(&screen, "DTPicker2", "2005-09-02");
    type(&screen, "DTPicker1", "2006-01-11");
    prompter.script({Answer::Yes});
    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({ModifyQuestion}));
    QStringList changed = gradeRow("2004001", "张四", "58", "2005-09-02", "2006-01-11");
    changed[8] = "选修";
    // Only the clicked second row changes; the first row shares its number and stays as it was.
    QCOMPARE(db.rows(Stored), QList<QStringList>({first, changed, other}));
    QCOMPARE(shownRows(gridOf(&screen)),
             QStringList({gridLine(first, true), gridLine(changed, true), gridLine(other, true)}));
    QCOMPARE(boxTexts(&screen, GradeBoxes), QStringList(8, QString()));

    // checkBackOpensAFreshQuery is handed this screen and the query screen's class name.
    checkBackOpensAFreshQuery(screen, "Frm_FindChengJ");
}

void TestGrades::modifyTouchesOnlyTheChosenRow_data()
{
    addModifyColumns(); // grid rows in stored order
    // The expected prompts when a change goes ahead: just the modify question.
    const QStringList changed{ModifyQuestion.text};
    const QString longRoom = QString(40000, QChar(u'楼'));
    // 2004002 has no term, an exam date the pickers cannot show, no violation kind nor remark
    // and a room longer than a text box holds by default.
    QTest::newRow("score of the row with gaps") << QList<int>{0, 1} << QStringList{"Text8=60"} << changed
                                                << QStringList{"1:科目分数=60"};
    QTest::newRow("an exam date picked for it") << QList<int>{0, 1} << QStringList{"DTPicker1=2005-06-30"}
                                                << changed << QStringList{"1:考试时间=2005-06-30"};
    QTest::newRow("the long room lengthened") << QList<int>{1} << QStringList{"Text7=" + longRoom + "室"} << changed
                                              << QStringList{"1:考试地点=" + longRoom + "室"};
    // Even with nothing changed the question is still asked.
    QTest::newRow("nothing changed") << QList<int>{1} << QStringList{} << changed << QStringList{};
    // The number is never changed here: typed over the clicked row's, the clerk is told before
    // the question, and nothing is written.
    QTest::newRow("number typed over the click") << QList<int>{0} << QStringList{"Text1=2004003", "Text8=70"}
                                                 << QStringList{"本窗口不能修改学号：所选记录的学号是“2004001”，您输入的是“2004003”。请把学号改回“2004001”后再修改。"} << QStringList{};
}

void TestGrades::modifyTouchesOnlyTheChosenRow()
{
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Grades, gradeRow("2004001", "张三"));
    // Row 2004002 stores no term and its exam date as text, so the pickers cannot show either of
    // them.
    QStringList gaps = gradeRow("2004002", "李四", "45", NoValue, "二〇〇五年六月");
    // Field 7 (考试地点) is set to the 40000-character room.
    gaps[7] = QString(40000, QChar(u'楼'));
    db.insertRow(Grades, gaps);
    db.insertRow(Grades, gradeRow("2004003", "王五"));
    // All three rows share 计算机, so the grid lists every one in stored order.
    Frm_UpdateChengJ screen(Statement(Head + "专业 = ?", {"计算机"}), 1);
    showActive(screen);
    runModifyCase(&screen, prompter, db,
                  {Stored, schema::fieldsOf(Grades), GradeBoxes, 1, {"DTPicker1", "DTPicker2"}});
}

void TestGrades::modifyRefusals_data()
{
    // 0 stands for an ordinary user, who is refused; 1 is allowed to modify.
    QTest::addColumn<int>("adminFlag");
    QTest::addColumn<QStringList>("typed"); // the eight boxes
    QTest::addColumn<Prompt>("prompt");

    const QStringList filled = textsOf(gradeRow("2004002", "李四", "60"), GradeFields);
    // An ordinary user is stopped with an exclamation prompt before the inputs are even checked.
    QTest::newRow("ordinary user") << 0 << filled
                                   << Prompt{"对不起，您没有这个权限！", "提示", ui::Buttons::Ok, ui::Icon::Exclamation};
    const Prompt notFilled{QStringLiteral("请填写完整要修改成绩资料的内容！")};
    // Each box in turn holds a single blank, and each case is refused as unfilled.
    for (int box = 0; box < GradeBoxes.size(); ++box) {
        QStringList blank = filled;
        blank[box] = " ";
        QTest::addRow("%s blank", qPrintable(GradeBoxes.at(box))) << 1 << blank << notFilled;
    }
    // Two stored rows carry 2004001 and no grid row is clicked, so the screen cannot tell which
    // one is meant.
    QTest::newRow("several rows, none clicked") << 1 << textsOf(gradeRow("2004001", "某", "60"), GradeFields)
                                                << Prompt{Several};
    // "2004002 " matches no stored number, because the typed text is compared as it stands.
    QTest::newRow("number typed with a blank") << 1 << textsOf(gradeRow("2004002 ", "某", "60"), GradeFields)
                                               << Prompt{"没有找到要修改的记录！"};
}

void TestGrades::modifyRefusals()
{
    QFETCH(int, adminFlag);
    QFETCH(QStringList, typed);
    QFETCH(Prompt, prompt);
    TestDb db;
    FakePrompter prompter;
    const QList<QStringList> rows{gradeRow("2004001"), gradeRow("2004001", "张四"), gradeRow("2004002", "李四")};
    for (const QStringList &row : rows)
        db.insertRow(Grades, row);
    // The modification screen takes its user flag as a qint16.
    Frm_UpdateChengJ screen(Statement(Head + "专业 = ?", {"计算机"}), qint16(adminFlag));
    showActive(screen);
    typeInto(&screen, GradeBoxes, typed);
    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({prompt}));
    QCOMPARE(db.rows(Stored), rows);
    // A refusal leaves the typed boxes untouched, so the user can correct and retry.
    QCOMPARE(boxTexts(&screen, GradeBoxes), typed);
}

void TestGrades::menuCommandsOpenTheScreens()
{
    TestDb db;
    // Each menu command yields the opened screen's class name and its caption text.
    QCOMPARE(runCommand("Mun_AddChengJ"), QStringList({"Frm_AddChengJ", "成绩增加"}));
    QCOMPARE(runCommand("Mun_FindChengJ"), QStringList({"Frm_FindChengJ", "成绩查询"}));
    QCOMPARE(runCommand("Mun_ChengJWeiG"), QStringList({"Frm_StruWeiG", "学生考试违规管理"}));
}

QTEST_MAIN(TestGrades)
#include "tst_grades.moc"
