/*
 * Tests the course screens by driving their widgets through Qt Test: the entry screen
 * Frm_SheZGrean, the query screen Frm_FindGrean, the modification screen Frm_UpdateGrean, the
 * statistics report and the menu commands. Most tests seed 课程表 in a fresh TestDb with rows built
 * by course(). They type into controls and press buttons by object name. They then compare three
 * things: the prompts FakePrompter recorded, the rows read back through Stored, and the rows the
 * grid shows. A query that succeeds hides its screen and hands over a Frm_UpdateGrean, reached
 * through openNext, so query tests check that screen's recordSource. Each data-driven test pairs a
 * _data function that fills named columns with a slot that QFETCHes them.
 */
#include "courses/frm_findgrean.h"
#include "courses/frm_shezgrean.h"
#include "courses/frm_updategrean.h"
#include "engine/schema.h"
#include "reports/frm_countgrean.h"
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
#include <QRegularExpression>
#include <QTest>

using ui::Answer;
using ui::Prompt;

namespace {

// Table name used for seeding, counting and schema::fieldsOf.
const QString Courses = QStringLiteral("课程表");
// Reads the ten fields in the order course() builds them, leaving id out so rows compare equal to
// course() lists. Ordering by id makes last() the newest insert and keeps modified rows in place.
const QString Stored = QStringLiteral("select 专业, 年级, 学期, 课程名称, 教材, 任课老师, 课时, 上课地点, 课程性质, 考试性质 "
                                      "from 课程表 order by id");
// Prefix of the statements the condition query builds; the tests also use it to open modification
// screens over a chosen condition.
const QString Head = QStringLiteral("select * from 课程表 where ");
// Prefix of the statement a date-range query builds, which names its columns instead of using *.
const QString RangeHead =
    QStringLiteral("select id,专业,年级,学期,课程名称,教材,任课老师,课时,上课地点,课程性质,考试性质 from 课程表 where ");
// Prompt texts are compared exactly, so a change of wording on a screen must be made here too.
const QString NotFilled = QStringLiteral("基本课程设置资料不能为空,请填写完整！");
const QString DeleteNotFilled = QStringLiteral("请填写要删除基本课程设置的资料！");
const QString ModifyNotFilled = QStringLiteral("请填写要修改课程资料的内容！");
// Shown by both delete and modify when the typed boxes match more than one course and no row was
// clicked.
const QString Several = QStringLiteral("有多条记录符合条件，请先在表格中选择要操作的记录！");
const QString Info = QStringLiteral("信息提示");
const QString Warning = QStringLiteral("警告");

// The nine inputs of the entry and modification screens, in field order (the semester
// picker left out).
const QStringList Boxes{"Text1", "Text2", "Text4", "Text5", "Text6", "Text7", "Text8", "Combo1", "Combo2"};
// What boxTexts returns once a screen has emptied all nine inputs.
const QStringList Empty(9, QString());


// A course row in stored field order; the semester as ISO text.
QStringList course(const QString &major, const QString &name, const QString &semester = "2004-09-01",
                   const QString &grade = "2004")
{
    // For example, course("英语", "写作") gives {"英语", "2004", "2004-09-01", "写作", "写作教程", "王老师",
    // "64", "教101", "必修", "考试"}. The textbook follows the name, so two courses always differ in
    // that field too.
    return {major, grade, semester, name, name + "教程", "王老师", "64", "教101", "必修", "考试"};
}

// The nine texts of a row, as the boxes take them.
QStringList textsOf(QStringList row)
{
    // Index 2 is the semester, which only the picker holds, so ten stored fields become the nine
    // box texts in Boxes order.
    row.removeAt(2);
    return row;
}

// Binds Boxes to the three-argument helper, so callers pass only the texts.
void typeInto(QWidget *screen, const QStringList &texts)
{
    typeInto(screen, Boxes, texts);
}

QStringList boxTexts(QWidget *screen)
{
    return boxTexts(screen, Boxes);
}

QDateEdit *pickerOf(QWidget *screen)
{
    // The semester picker of the entry and modification screens.
    return control<QDateEdit>(screen, "DTPicker1");
}

// 专业/课程名称 of every row a grid shows, in its order.
QStringList shownCourses(QWidget *screen)
{
    QStringList keys;
    // shownRows joins each grid row with '|' in stored field order, so section 0 is 专业 and section
    // 3 is 课程名称.
    for (const QString &row : shownRows(gridOf(screen)))
        keys << row.section('|', 0, 0) + '/' + row.section('|', 3, 3);
    return keys;
}

// The modification screen over `query`, shown, as an administrator or not.
std::unique_ptr<Frm_UpdateGrean> modificationScreen(const Statement &query, qint16 adminFlag = 1)
{
    // An adminFlag of 0 makes modification refuse with a permission prompt (see modifyRefusals).
    auto screen = std::make_unique<Frm_UpdateGrean>(query, adminFlag);
    // Shown and active before it is returned, so typing and presses reach it at once.
    showActive(*screen);
    return screen;
}

} // namespace

// Slots are grouped by screen, and each _data function feeds the slot of the same name.
class TestCourses : public QObject
{
    Q_OBJECT
private slots:
    void screensAsLaidOut_data();
    void screensAsLaidOut();

    // entry screen
    void addStoresWhatWasTyped_data();
    void addStoresWhatWasTyped();
    void duplicateIsMajorGradeAndNameTrimmed_data();
    void duplicateIsMajorGradeAndNameTrimmed();
    void failedEmptinessTestEmptiesBothLists_data();
    void failedEmptinessTestEmptiesBothLists();
    void clickCopiesTheRowButNotTheSemester();
    void deleteActsOnTheClickedCourse_data();
    void deleteActsOnTheClickedCourse();

    // query screen
    void conditionQuery_data();
    void conditionQuery();
    void dateRangeStatement_data();
    void dateRangeStatement();
    void queryRefusals_data();
    void queryRefusals();

    // modification screen
    void rangeQueryThenModifyTheClickedCourse();
    void modifyWritesThePickersDate();
    void modifyTouchesOnlyTheChosenCourse_data();
    void modifyTouchesOnlyTheChosenCourse();
    void modifyRefusals_data();
    void modifyRefusals();
    void modifyAnsweredNoResets();

    void menuCommandsOpenTheScreens();
    void statisticsReportShowsWhatWasSet();
};

// --- layout ---------------------------------------------------------------------------------

void TestCourses::screensAsLaidOut_data()
{
    // Adds the columns for screen class, caption, size and the expected order of named controls.
    addLayoutColumns();

    const QStringList inputs{"Text1", "Text2", "DTPicker1", "Text4", "Text5", "Text6", "Text7", "Text8", "Combo1",
                             "Combo2", "DataGrid1"};
    QTest::newRow("entry") << "Frm_SheZGrean" << "基本课程设置" << QSize(700, 440)
                           << inputs + QStringList{"Command1", "Command2", "Command3"};
    // The modification screen lists Command3 before Command2, unlike the entry screen.
    QTest::newRow("modification") << "Frm_UpdateGrean" << "课程修改" << QSize(700, 440)
                                  << inputs + QStringList{"Command1", "Command3", "Command2"};
    QTest::newRow("query") << "Frm_FindGrean" << "课程查询" << QSize(658, 373)
                           << QStringList{"Option3", "Combo1", "Combo2", "Text1", "Combo3", "Combo4", "Text2",
                                          "Option1", "Option2", "Option4", "Combo5", "Combo6", "Combo7", "Combo8",
                                          "Combo9", "Combo10", "Combo11", "Command1", "Command3"};
}

void TestCourses::screensAsLaidOut()
{
    QFETCH(QString, screen);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Courses, course("计算机", "高等数学"));
    db.insertRow(Courses, course("英语", "写作"));
    // Two majors are seeded and the statement narrows to 英语, so a modification screen shows fewer
    // rows than an entry screen.
    const std::unique_ptr<QDialog> form = openLayoutCase(Statement(Head + "专业 = ?", {"英语"}));
    QVERIFY(form);
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        // Only controls named like Text3 or Combo1 are held to the font rule; the grid and picker
        // are skipped.
        if (!widget->objectName().contains(QRegularExpression("^(Label|Text|Combo|Command|Option)\\d+$")))
            continue;
        QCOMPARE(widget->font().family(), QStringLiteral("宋体"));
        // List boxes use 12 points, every other matched control 10.5.
        QCOMPARE(widget->font().pointSizeF(), qobject_cast<QComboBox *>(widget) ? 12.0 : 10.5);
    }
    // Nothing chosen.
    for (QAbstractButton *option : form->findChildren<QAbstractButton *>())
        QVERIFY(!option->isChecked());

    if (screen == "Frm_FindGrean") {
        const QStringList fields{"专业", "年级", "课程名称", "教材", "任课老师", "课程性质", "考试性质"};
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo1")), fields);
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo3")), fields);
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo2")), QStringList{"="});
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo5")), QStringList{"学期"});
        // Both year lists hold twelve entries from 1999 to 2010; concatenating first and last
        // checks both ends at once.
        for (const char *yearBox : {"Combo6", "Combo9"}) {
            const QStringList years = comboItems(control<QComboBox>(form.get(), yearBox));
            QCOMPARE(years.size(), 12);
            QCOMPARE(years.first() + years.last(), QString("19992010"));
        }
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo10")).size(), 12);
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo8")).last(), QString("31"));
        press(form.get(), "Command3");
    } else {
        // The picker's starting date is what an untouched picker later writes (see
        // addStoresWhatWasTyped and modifyWritesThePickersDate).
        QCOMPARE(pickerOf(form.get())->date(), QDate(2004, 5, 11));
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo1")), QStringList({"必修", "选修", "自开"}));
        QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo2")), QStringList({"考试", "查考"}));
        QCOMPARE(gridOf(form.get())->fieldNames(), schema::fieldsOf(Courses));
        const bool entry = screen == "Frm_SheZGrean";
        // The entry screen lists every course by major (英语 sorts first); the modification
        // screen the query's.
        QCOMPARE(shownCourses(form.get()),
                 entry ? QStringList({"英语/写作", "计算机/高等数学"}) : QStringList{"英语/写作"});
        // On the entry screen Command2 (删除) stays disabled until a row is clicked; on the
        // modification screen all three start enabled.
        for (const char *button : {"Command1", "Command2", "Command3"})
            QCOMPARE(control<QPushButton>(form.get(), button)->isEnabled(), !entry || QString(button) != "Command2");
        // Command3 closes the entry screen and Command2 the modification screen. The checks below
        // confirm the form hides without asking anything.
        press(form.get(), entry ? "Command3" : "Command2");
    }
    QVERIFY(!form->isVisible());
    QVERIFY(prompter.shown().isEmpty());
}

// --- entry screen ---------------------------------------------------------------------------

void TestCourses::addStoresWhatWasTyped_data()
{
    QTest::addColumn<QStringList>("typed"); // the nine boxes
    QTest::addColumn<QDate>("semester"); // null: the picker untouched
    QTest::addColumn<QStringList>("stored"); // the ten fields
    QTest::addColumn<int>("place"); // grid row, among 英语 and 金融 (a leading blank sorts first)

    // With the seeded 英语 and 金融, 计算机 sorts between them, so a plain addition lands at grid row 1.
    const QStringList plain = course("计算机", "数据结构");
    // A null date leaves the picker at its start, and 2004-05-11 is stored.
    QTest::newRow("untouched picker") << textsOf(plain) << QDate() << course("计算机", "数据结构", "2004-05-11") << 1;
    QTest::newRow("semester chosen") << textsOf(plain) << QDate(2005, 2, 20)
                                     << course("计算机", "数据结构", "2005-02-20") << 1;
    // Typed indices 7 and 8 are the two list boxes; in the stored row they move to 8 and 9 because
    // the semester sits at 2.
    QStringList typedLists = textsOf(plain);
    // Values not among the list items are still stored as typed.
    typedLists[7] = "限选";
    typedLists[8] = "查考";
    QStringList storedLists = course("计算机", "数据结构", "2004-05-11");
    storedLists[8] = "限选";
    storedLists[9] = "查考";
    QTest::newRow("list boxes keep what was typed") << typedLists << QDate() << storedLists << 1;
    const QStringList blanks = textsOf(course(" 计算机 ", "数据结构 "));
    QTest::newRow("blanks stored as typed") << blanks << QDate() << course(" 计算机 ", "数据结构 ", "2004-05-11") << 0;
    QStringList quotes = textsOf(plain);
    // Typed index 3 is Text5 (教材), stored index 4; the row comes back with the text unchanged and
    // the table still there.
    quotes[3] = "'; drop table 课程表; --";
    QStringList storedQuotes = course("计算机", "数据结构", "2004-05-11");
    storedQuotes[4] = quotes[3];
    QTest::newRow("quotes as typed") << quotes << QDate() << storedQuotes << 1;
}

void TestCourses::addStoresWhatWasTyped()
{
    QFETCH(QStringList, typed);
    QFETCH(QDate, semester);
    QFETCH(QStringList, stored);
    QFETCH(int, place);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Courses, course("英语", "写作"));
    db.insertRow(Courses, course("金融", "会计学"));
    Frm_SheZGrean screen;
    showActive(screen);
    typeInto(&screen, typed);
    if (semester.isValid())
        pickerOf(&screen)->setDate(semester);
    // Command1 is 增加 on the entry screen.
    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({{"添加成功!"}}));
    QCOMPARE(db.rows(Stored).last(), stored);
    // Listed in its place by major, the boxes emptied, the picker keeps its date.
    QCOMPARE(shownRows(gridOf(&screen)).at(place), stored.join('|'));
    QCOMPARE(shownRows(gridOf(&screen)).size(), 3);
    QCOMPARE(boxTexts(&screen), Empty);
    QCOMPARE(pickerOf(&screen)->date(), semester.isValid() ? semester : QDate(2004, 5, 11));
    // The refresh after adding drops the clicked row, so 删除 is disabled again.
    QVERIFY(!control<QPushButton>(&screen, "Command2")->isEnabled());
}

void TestCourses::duplicateIsMajorGradeAndNameTrimmed_data()
{
    QTest::addColumn<QStringList>("stored"); // 专业, 年级, 课程名称 of the stored course
    QTest::addColumn<QStringList>("typed"); // the same three, typed
    QTest::addColumn<bool>("refused");

    const QStringList triple{"计算机", "2004", "高等数学"};
    QTest::newRow("same triple, another semester") << triple << triple << true;
    QTest::newRow("triple typed with blanks") << triple << QStringList{" 计算机", "2004 ", " 高等数学 "} << true;
    QTest::newRow("another grade") << triple << QStringList{"计算机", "2005", "高等数学"} << false;
    QTest::newRow("another course") << triple << QStringList{"计算机", "2004", "线性代数"} << false;
    QTest::newRow("another major") << triple << QStringList{"英语", "2004", "高等数学"} << false;
    // Stored untrimmed, compared with the trimmed input.
    QTest::newRow("stored major with a blank") << QStringList{" 计算机", "2004", "高等数学"} << triple << false;
}

void TestCourses::duplicateIsMajorGradeAndNameTrimmed()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, typed);
    QFETCH(bool, refused);
    TestDb db;
    FakePrompter prompter;
    // course takes the grade last, so stored[1] goes into the fourth argument.
    db.insertRow(Courses, course(stored[0], stored[2], "2004-09-01", stored[1]));
    Frm_SheZGrean screen;
    showActive(screen);
    // Another semester than the stored one, so the semester takes no part in the duplicate check.
    pickerOf(&screen)->setDate(QDate(2005, 2, 20));
    // The semester given is empty because textsOf drops it anyway.
    checkAddition(&screen, prompter, db, {Boxes, Stored, "该课程已经存在，请重新输入！"},
                  textsOf(course(typed[0], typed[2], "", typed[1])), refused);
}

void TestCourses::failedEmptinessTestEmptiesBothLists_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("blank"); // index into Boxes
    QTest::addColumn<QString>("message");

    // Three cases per box, 27 rows in all.
    for (int box = 0; box < Boxes.size(); ++box) {
        // The bytes are held in a local so name stays valid while addRow formats the row name.
        const QByteArray text = Boxes.at(box).toUtf8();
        const char *name = text.constData();
        QTest::addRow("增加, %s", name) << "Frm_SheZGrean" << "Command1" << box << NotFilled;
        QTest::addRow("删除, %s", name) << "Frm_SheZGrean" << "Command2" << box << DeleteNotFilled;
        QTest::addRow("修改, %s", name) << "Frm_UpdateGrean" << "Command1" << box << ModifyNotFilled;
    }
}

void TestCourses::failedEmptinessTestEmptiesBothLists()
{
    QFETCH(QString, screen);
    QFETCH(QString, button);
    QFETCH(int, blank);
    QFETCH(QString, message);
    TestDb db;
    FakePrompter prompter;
    const QStringList row = course("计算机", "高等数学");
    db.insertRow(Courses, row);
    // The statement only matters to the modification screen, whose grid must show the course for
    // the click below.
    const std::unique_ptr<QDialog> form = makeScreen(screen, Statement(Head + "专业 = ?", {"计算机"}));
    showActive(*form);
    clickRow(gridOf(form.get()), 0); // enables "删除" and fills every box
    // Two blanks, so the emptiness check works on trimmed text.
    type(form.get(), Boxes.at(blank), "  ");
    // Snapshot after typing, so the blank box counts among the texts the screen should keep.
    QStringList kept = boxTexts(form.get());
    press(form.get(), button);

    QCOMPARE(prompter.shown(), QList<Prompt>({{message}}));
    QCOMPARE(db.rows(Stored), QList<QStringList>({row}));
    // Both list boxes lose their text (their items stay); the text boxes keep theirs.
    kept[7] = kept[8] = QString();
    QCOMPARE(boxTexts(form.get()), kept);
    QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo1")), QStringList({"必修", "选修", "自开"}));
    QCOMPARE(comboItems(control<QComboBox>(form.get(), "Combo2")), QStringList({"考试", "查考"}));
}

void TestCourses::clickCopiesTheRowButNotTheSemester()
{
    TestDb db;
    FakePrompter prompter;
    const QStringList row = course("计算机", "高等数学", "2005-02-20");
    db.insertRow(Courses, row);
    // This row sorts first by major, so it is grid row 0 and the full course row 1.
    db.insert(Courses, {{"专业", "英语"}}); // a course without values
    Frm_SheZGrean screen;
    showActive(screen);
    clickRow(gridOf(&screen), 1);

    QCOMPARE(boxTexts(&screen), textsOf(row));
    // The entry screen leaves the semester of the clicked row out of the picker; the modification
    // screen copies it (see rangeQueryThenModifyTheClickedCourse).
    QCOMPARE(pickerOf(&screen)->date(), QDate(2004, 5, 11));
    QVERIFY(control<QPushButton>(&screen, "Command2")->isEnabled());
    clickRow(gridOf(&screen), 0);
    // Null fields come through as empty box texts.
    QCOMPARE(boxTexts(&screen), QStringList({"英语", "", "", "", "", "", "", "", ""}));

    // No deletes nothing, yet the list is shown afresh and the boxes emptied; "删除" stays.
    clickRow(gridOf(&screen), 1);
    // No to the delete question.
    prompter.script({Answer::No});
    press(&screen, "Command2");
    QCOMPARE(prompter.shown(), QList<Prompt>({DeleteQuestion}));
    QCOMPARE(db.count(Courses), 2);
    QCOMPARE(boxTexts(&screen), Empty);
    // The refresh clears the clicked row, so a later delete must go by what is typed.
    QVERIFY(!gridOf(&screen)->clickedId());
    QVERIFY(control<QPushButton>(&screen, "Command2")->isEnabled());
}

void TestCourses::deleteActsOnTheClickedCourse_data()
{
    QTest::addColumn<int>("clicked"); // grid row; -1: none since the last refresh
    QTest::addColumn<QStringList>("typed"); // major and course name over the copied ones; null: as copied
    QTest::addColumn<bool>("twin"); // a second 计算机/高等数学 of 2004, in another semester
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("remaining");

    // Stored and shown in this order (by 专业: 英语 sorts before 计算机).
    const QStringList all{"英语/写作", "计算机/高等数学", "计算机/线性代数", "计算机/数据结构"};
    const QString question = DeleteQuestion.text;
    const QString notFound = QStringLiteral("没有找到要删除的记录！");
    // Two null strings mean the copied major and name stay as they are.
    const QStringList as{QString(), QString()};
    // Row 2 is 计算机/线性代数; only it goes, though its major has three courses.
    QTest::newRow("second of one major") << 2 << as << false << question
                                         << QStringList{"英语/写作", "计算机/高等数学", "计算机/数据结构"};
    QTest::newRow("third of one major") << 3 << as << false << question << all.mid(0, 3);
    // With nothing clicked, major and name together find the one course.
    QTest::newRow("none clicked, major of three, name of one") << -1 << QStringList{"计算机", "线性代数"} << false
                                                               << question
                                                               << QStringList{"英语/写作", "计算机/高等数学",
                                                                              "计算机/数据结构"};
    // Both 高等数学 rows match major and name, so nothing is deleted and Several is shown.
    QTest::newRow("none clicked, a course and its twin") << -1 << QStringList{"计算机", "高等数学"} << true << Several
                                                         << all + QStringList{"计算机/高等数学"};
    QTest::newRow("the only course of a major") << -1 << QStringList{"英语", "写作"} << false << question << all.mid(1);
    // The major has a course, but not one of this name, so the name takes part in the match.
    QTest::newRow("the major's only course is another") << -1 << QStringList{"英语", "口语"} << false << notFound
                                                        << all;
    // The trailing blank is kept, so no major matches.
    QTest::newRow("major as typed, not trimmed") << -1 << QStringList{"英语 ", "写作"} << false << notFound << all;
    // Another major typed over the click: no course has what the boxes say.
    QTest::newRow("clicked, then another major") << 2 << QStringList{"英语", QString()} << false << notFound << all;
}

void TestCourses::deleteActsOnTheClickedCourse()
{
    QFETCH(int, clicked);
    QFETCH(QStringList, typed);
    QFETCH(bool, twin);
    QFETCH(QString, prompt);
    QFETCH(QStringList, remaining);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Courses, course("英语", "写作"));
    db.insertRow(Courses, course("计算机", "高等数学"));
    db.insertRow(Courses, course("计算机", "线性代数"));
    db.insertRow(Courses, course("计算机", "数据结构"));
    if (twin)
        db.insertRow(Courses, course("计算机", "高等数学", "2005-02-20"));
    Frm_SheZGrean screen;
    showActive(screen);
    // The grid order equals the stored order here, so the clicked row index also picks the course
    // in the stored order.
    QCOMPARE(shownCourses(&screen), db.keys(Stored, {0, 3}, u'/'));
    // Row 0 is clicked even when clicked is -1. That fills the boxes and enables 删除, so the
    // No-answered delete that follows can refresh the list and drop the choice.
    clickRow(gridOf(&screen), clicked >= 0 ? clicked : 0);
    if (clicked < 0) {
        // The list shown afresh since the click: no row is chosen, the boxes are typed.
        prompter.script({Answer::No});
        press(&screen, "Command2");
        prompter.clear();
        // course("", "") fills the boxes other than major and name with non-empty text, so only
        // the two typed boxes decide the match.
        typeInto(&screen, textsOf(course("", "")));
    }
    const QStringList boxes{"Text1", "Text4"};
    for (int box = 0; box < 2; ++box) {
        if (!typed.at(box).isNull())
            type(&screen, boxes.at(box), typed.at(box));
    }
    // Yes answers the question if one is asked; for Several or not-found no question comes, so the
    // only text recorded is that message.
    prompter.script({Answer::Yes});
    press(&screen, "Command2");

    QCOMPARE(prompter.texts(), QStringList{prompt});
    QCOMPARE(db.keys(Stored, {0, 3}, u'/'), remaining);
    // The grid is shown afresh and matches the table.
    QCOMPARE(shownCourses(&screen), remaining);
}

// --- query screen ---------------------------------------------------------------------------

void TestCourses::conditionQuery_data()
{
    QTest::addColumn<QStringList>("rows"); // field, operator, value of both rows, then AND/OR/""
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");

    // Empty strings leave those boxes blank. "=" becomes "field = ?"; the value is trimmed and
    // bound as a parameter.
    QTest::newRow("专业 = 计算机") << QStringList{"专业", "=", "计算机", "", "", "", ""} << Head + "专业 = ?"
                                   << QVariantList{"计算机"};
    // like becomes "instr(field, ?) <> 0 " with a trailing blank; " 2004 " is bound as "2004".
    QTest::newRow("= and like, AND, value trimmed")
        << QStringList{"年级", "=", " 2004 ", "课程名称", "like", "数学", "AND"}
        << Head + "年级 = ? and instr(课程名称, ?) <> 0 " << QVariantList{"2004", "数学"};
    // A lone second row needs no connector, and OR does not appear in the statement.
    QTest::newRow("only row 2, OR") << QStringList{"", "", "", "考试性质", "=", "查考", "OR"} << Head + "考试性质 = ?"
                                    << QVariantList{"查考"};
    QTest::newRow("LIKE in capitals") << QStringList{"课程名称", "LIKE", "数学", "", "", "", ""}
                                      << Head + "instr(课程名称, ?) <> 0 " << QVariantList{"数学"};
}

void TestCourses::conditionQuery()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    FakePrompter prompter;
    Frm_FindGrean screen(1);
    showActive(screen);
    // Option3 selects condition mode.
    press(&screen, "Option3");
    const QStringList boxes{"Combo1", "Combo2", "Text1", "Combo3", "Combo4", "Text2"};
    for (int i = 0; i < boxes.size(); ++i)
        type(&screen, boxes.at(i), rows.at(i));
    // Range boxes filled too: the mode decides which are read.
    type(&screen, "Combo5", "学期");
    if (!rows.last().isEmpty())
        press(&screen, rows.last() == "AND" ? "Option1" : "Option2");
    press(&screen, "Command1");

    QVERIFY2(prompter.shown().isEmpty(), qPrintable(prompter.texts().join(',')));
    // On success the query screen hides itself.
    QVERIFY(!screen.isVisible());
    const std::unique_ptr<QDialog> next = openNext(screen);
    QVERIFY(qobject_cast<Frm_UpdateGrean *>(next.get()));
    // Compares both the statement text and the bound values.
    QCOMPARE(gridOf(next.get())->recordSource(), Statement(sql, values));
}

void TestCourses::dateRangeStatement_data()
{
    QTest::addColumn<QStringList>("range");
    QTest::addColumn<QVariantList>("values");

    QTest::newRow("one term") << QStringList{"学期", "2004", "9", "1", "2005", "1", "31"}
                              << QVariantList{"2004-09-01", "2005-01-31"};
    // Blanks are trimmed and single digits padded: " 9" becomes "09".
    QTest::newRow("one day, blanks trimmed") << QStringList{" 学期 ", "2004", " 9", "1 ", "2004", "9", "1"}
                                             << QVariantList{"2004-09-01", "2004-09-01"};
    // Years outside the 1999–2010 lists are accepted as typed.
    QTest::newRow("years outside the lists") << QStringList{"学期", "1990", "1", "1", "2020", "12", "31"}
                                             << QVariantList{"1990-01-01", "2020-12-31"};
}

void TestCourses::dateRangeStatement()
{
    QFETCH(QStringList, range);
    QFETCH(QVariantList, values);
    FakePrompter prompter;
    Frm_FindGrean screen(1);
    showActive(screen);
    // The condition boxes are filled too; the range mode leaves them unread, so the statement has
    // no 专业 condition.
    type(&screen, "Combo1", "专业");
    type(&screen, "Combo2", "=");
    runRange(&screen, range);

    // Two bounds bound as ISO dates, with the spacing the screen writes.
    checkHandedOver(screen, prompter, Statement(RangeHead + "学期>=? and 学期<= ?", values));
}

void TestCourses::queryRefusals_data()
{
    QTest::addColumn<QString>("mode"); // "", "condition" or "range"
    QTest::addColumn<QStringList>("inputs"); // condition: two rows and the connector; range: its seven boxes
    QTest::addColumn<Prompt>("prompt");
    QTest::addColumn<QString>("focus"); // empty: not checked

    // warning carries the Warning title with default buttons; exclamation carries the Info title,
    // an OK button and an exclamation icon.
    const auto warning = [](const char *text) { return Prompt{text, Warning}; };
    const auto exclamation = [](const char *text) {
        return Prompt{text, Info, ui::Buttons::Ok, ui::Icon::Exclamation};
    };
    QTest::newRow("no mode") << "" << QStringList() << warning("请选择查询方式！") << "";
    QTest::newRow("an operator that is neither = nor like")
        << "condition" << QStringList{"专业", ">", "计算机", "年级", "=", "2004", "AND"}
        << warning("不能使用运算符“>”，请使用“=”或“like”！") << "";
    QTest::newRow("like with an empty value") << "condition" << QStringList{"课程名称", "like", "", "", "", "", ""}
                                              << warning("请输入查询类别！") << "";
    QTest::newRow("two conditions, no connector")
        << "condition" << QStringList{"专业", "=", "计算机", "年级", "=", "2004", ""} << warning("请选择连接方式！")
        << "";
    QTest::newRow("a field not of the table") << "condition" << QStringList{"学号", "=", "1", "", "", "", ""}
                                              << warning("查询类别不存在，请重新选择！") << "";
    // On the range errors focus moves to a box: Combo6 for year and validity errors, Combo7 for
    // the month, Combo8 for the day.
    QTest::newRow("last year empty") << "range" << QStringList{"学期", "2004", "5", "1", "", "", ""}
                                     << exclamation("请正确选择年份！") << "Combo6";
    QTest::newRow("last month before first") << "range" << QStringList{"学期", "2004", "9", "1", "2004", "2", "1"}
                                             << exclamation("请正确选择月份！") << "Combo7";
    QTest::newRow("last day before first") << "range" << QStringList{"学期", "2004", "9", "2", "2004", "9", "1"}
                                           << exclamation("请正确选择日期！") << "Combo8";
    QTest::newRow("all six empty") << "range" << QStringList{"学期", "", "", "", "", "", ""}
                                   << warning("请输入完整的日期") << "";
    // A date field that is not in 课程表 gets the same message as an unknown condition field.
    QTest::newRow("a date field of another table") << "range"
                                                   << QStringList{"出生年月", "2004", "1", "1", "2005", "1", "1"}
                                                   << warning("查询类别不存在，请重新选择！") << "";
    // 30 February is not a date, so it is refused even though the range is ordered.
    QTest::newRow("30 February") << "range" << QStringList{"学期", "2005", "2", "1", "2005", "2", "30"}
                                 << exclamation("请输入有效的日期！") << "Combo6";
}

void TestCourses::queryRefusals()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, inputs);
    QFETCH(Prompt, prompt);
    QFETCH(QString, focus);
    FakePrompter prompter;
    Frm_FindGrean screen(1);
    showActive(screen);
    // runRange runs the query itself, so only the other modes press Command1 here.
    if (mode == "range") {
        runRange(&screen, inputs);
    } else {
        if (mode == "condition") {
            press(&screen, "Option3");
            const QStringList boxes{"Combo1", "Combo2", "Text1", "Combo3", "Combo4", "Text2"};
            for (int i = 0; i < boxes.size(); ++i)
                type(&screen, boxes.at(i), inputs.at(i));
        }
        press(&screen, "Command1");
    }

    checkQueryRefused(screen, prompter, prompt);
    if (!focus.isEmpty())
        QCOMPARE(focusName(screen), focus);
}

// --- modification screen --------------------------------------------------------------------

void TestCourses::rangeQueryThenModifyTheClickedCourse()
{
    TestDb db;
    FakePrompter prompter;
    // Semesters differ so a range can pick out rows: two share 2005-02-20.
    db.insertRow(Courses, course("计算机", "高等数学", "2004-09-01"));
    db.insertRow(Courses, course("计算机", "线性代数", "2005-02-20"));
    db.insertRow(Courses, course("计算机", "数据结构", "2005-09-01"));
    db.insertRow(Courses, course("英语", "写作", "2005-02-20"));
    {
        // An earlier range does not narrow the next query.
        Frm_FindGrean query(1);
        showActive(query);
        runRange(&query, {"学期", "2004", "9", "1", "2004", "9", "1"});
        QCOMPARE(shownCourses(openNext(query).get()), QStringList{"计算机/高等数学"});
    }
    Frm_FindGrean query(1);
    showActive(query);
    // 2005-01-01 to 2005-08-31 takes 线性代数 and 写作 and leaves 数据结构 (2005-09-01) out.
    runRange(&query, {"学期", "2005", "1", "1", "2005", "8", "31"});
    std::unique_ptr<QDialog> screen = openNext(query);
    QVERIFY(qobject_cast<Frm_UpdateGrean *>(screen.get()));
    QCOMPARE(gridOf(screen.get())->fieldNames(), schema::fieldsOf(Courses));
    // Shown in the statement's order, not by major.
    QCOMPARE(shownCourses(screen.get()), QStringList({"计算机/线性代数", "英语/写作"}));

    // The click copies the whole row, its semester too, and makes it the row changed.
    clickRow(gridOf(screen.get()), 0);
    QCOMPARE(boxTexts(screen.get()), textsOf(course("计算机", "线性代数")));
    // Unlike the entry screen, the modification screen copies the clicked row's semester into the
    // picker.
    QCOMPARE(pickerOf(screen.get())->date(), QDate(2005, 2, 20));
    type(screen.get(), "Text2", "2005");
    type(screen.get(), "Text6", "李老师");
    type(screen.get(), "Combo1", "选修");
    pickerOf(screen.get())->setDate(QDate(2005, 3, 1));
    prompter.script({Answer::Yes});
    press(screen.get(), "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({ModifyQuestion}));
    // Grade 2005 and the picked semester replace the originals.
    QStringList changed = course("计算机", "线性代数", "2005-03-01", "2005");
    changed[5] = "李老师";
    changed[8] = "选修";
    // Only the clicked row changes, and it stays in its place by id.
    QCOMPARE(db.rows(Stored), QList<QStringList>({course("计算机", "高等数学", "2004-09-01"), changed,
                                                  course("计算机", "数据结构", "2005-09-01"),
                                                  course("英语", "写作", "2005-02-20")}));
    // Now every course by major; the boxes emptied, the picker keeps its date.
    QCOMPARE(shownCourses(screen.get()),
             QStringList({"英语/写作", "计算机/高等数学", "计算机/线性代数", "计算机/数据结构"}));
    QCOMPARE(boxTexts(screen.get()), Empty);
    QCOMPARE(pickerOf(screen.get())->date(), QDate(2005, 3, 1));
}

void TestCourses::modifyWritesThePickersDate()
{
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Courses, course("英语", "写作", "2005-02-20"));
    db.insertRow(Courses, course("计算机", "高等数学"));
    // The only 英语 course is 写作, so the typed major alone finds it.
    auto screen = modificationScreen(Statement(Head + "专业 = ?", {"英语"}));
    // Typed, not clicked: the major finds the course, the untouched picker gives its date.
    QStringList row = course("英语", "口语", "2004-05-11", "2005");
    typeInto(screen.get(), textsOf(row));
    prompter.script({Answer::Yes});
    press(screen.get(), "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({ModifyQuestion}));
    // The first row is replaced wholly; the 计算机 row is untouched.
    QCOMPARE(db.rows(Stored), QList<QStringList>({row, course("计算机", "高等数学")}));
}

void TestCourses::modifyTouchesOnlyTheChosenCourse_data()
{
    addModifyColumns(); // grid rows in stored order
    // Each case gives grid rows, edits as box=value, expected prompt texts, and changes as stored
    // row:field=value.
    const QStringList changed{ModifyQuestion.text};
    const QStringList twin{ModifyQuestion.text, "该课程已经存在，请重新输入！"};
    // Forty thousand characters, longer than a text box takes by default.
    const QString longBook = QString(40000, QChar(u'书'));
    // 计算机/线性代数 has no semester and a textbook longer than a text box holds by default.
    QTest::newRow("teacher of the row with gaps") << QList<int>{0, 1} << QStringList{"Text6=李老师"} << changed
                                                  << QStringList{"1:任课老师=李老师"};
    QTest::newRow("a semester picked for it") << QList<int>{0, 1} << QStringList{"DTPicker1=2005-02-20"} << changed
                                              << QStringList{"1:学期=2005-02-20"};
    QTest::newRow("the long textbook lengthened") << QList<int>{1} << QStringList{"Text5=" + longBook + "二"}
                                                  << changed << QStringList{"1:教材=" + longBook + "二"};
    // Even with nothing changed the question is asked.
    QTest::newRow("nothing changed") << QList<int>{1} << QStringList{} << changed << QStringList{};
    // The major is never changed here: typed over the clicked course's, the clerk is told before
    // the question, and nothing is written.
    QTest::newRow("major typed over the click") << QList<int>{2} << QStringList{"Text1=计算机", "Text7=32"}
                                                << QStringList{"本窗口不能修改专业：所选记录的专业是“英语”，您输入的是“计算机”。请把专业改回“英语”后再修改。"} << QStringList{};
    // 计算机/2004/线性代数 already exists, so after the question the duplicate message comes and nothing
    // is written.
    QTest::newRow("name of another course of the major and grade") << QList<int>{0} << QStringList{"Text4=线性代数"}
                                                                   << twin << QStringList{};
    // Grade and name are trimmed before the duplicate check, so blanks do not avoid the clash.
    QTest::newRow("grade and name of another with blanks") << QList<int>{0}
                                                           << QStringList{"Text2= 2004 ", "Text4=线性代数 "} << twin
                                                           << QStringList{};
    // In grade 2005 the name clashes with nothing, so both fields are written.
    QTest::newRow("the name in another grade") << QList<int>{0} << QStringList{"Text2=2005", "Text4=线性代数"}
                                               << changed << QStringList{"0:年级=2005", "0:课程名称=线性代数"};
}

void TestCourses::modifyTouchesOnlyTheChosenCourse()
{
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Courses, course("计算机", "高等数学"));
    QStringList gaps = course("计算机", "线性代数");
    gaps[4] = QString(40000, QChar(u'书'));
    // insertRow returns the id, used to null the semester directly in the table.
    const qint64 id = db.insertRow(Courses, gaps);
    db::execute(Statement("update 课程表 set 学期 = null where id = ?", {id}));
    db.insertRow(Courses, course("英语", "写作", "2005-02-20"));
    // All three rows have grade 2004, so the grid shows them in stored order, and grid row 2 is
    // 英语/写作.
    auto screen = modificationScreen(Statement(Head + "年级 = ?", {"2004"}));
    runModifyCase(screen.get(), prompter, db, {Stored, schema::fieldsOf(Courses), Boxes, 1, {"DTPicker1"}});
}

void TestCourses::modifyRefusals_data()
{
    QTest::addColumn<int>("adminFlag");
    QTest::addColumn<QString>("major"); // typed into Text1; the other boxes filled
    QTest::addColumn<Prompt>("prompt");

    // Without the flag the refusal comes first, even for a major that matches a single course.
    QTest::newRow("ordinary user") << 0 << "英语"
                                   << Prompt{"对不起，您没有这个权限！", "提示", ui::Buttons::Ok, ui::Icon::Exclamation};
    // 计算机 has two courses and no row is clicked.
    QTest::newRow("several of the major, none clicked") << 1 << "计算机" << Prompt{Several};
    QTest::newRow("no course of the major") << 1 << "数学" << Prompt{"没有找到要修改的记录！"};
    // The trailing blank is kept, so 英语 is not matched.
    QTest::newRow("major as typed, not trimmed") << 1 << "英语 " << Prompt{"没有找到要修改的记录！"};
}

void TestCourses::modifyRefusals()
{
    QFETCH(int, adminFlag);
    QFETCH(QString, major);
    QFETCH(Prompt, prompt);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Courses, course("计算机", "高等数学"));
    db.insertRow(Courses, course("计算机", "线性代数"));
    db.insertRow(Courses, course("英语", "写作"));
    const QList<QStringList> before = db.rows(Stored);
    auto screen = modificationScreen(Statement(Head + "专业 = ?", {"计算机"}), qint16(adminFlag));
    // Every box is filled, so the emptiness check passes and the later checks decide.
    const QStringList typed = textsOf(course(major, "新课"));
    typeInto(screen.get(), typed);
    press(screen.get(), "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({prompt}));
    QCOMPARE(db.rows(Stored), before);
    // Nothing is emptied, the list boxes neither.
    QCOMPARE(boxTexts(screen.get()), typed);
    // The grid is not shown afresh and still lists the query's rows.
    QCOMPARE(shownCourses(screen.get()), QStringList({"计算机/高等数学", "计算机/线性代数"}));
}

void TestCourses::modifyAnsweredNoResets()
{
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Courses, course("计算机", "高等数学"));
    db.insertRow(Courses, course("英语", "写作"));
    const QList<QStringList> before = db.rows(Stored);
    auto screen = modificationScreen(Statement(Head + "专业 = ?", {"计算机"}));
    // Clicks 高等数学, the only row of the query.
    clickRow(gridOf(screen.get()), 0);
    type(screen.get(), "Text4", "线性代数");
    prompter.script({Answer::No});
    // No to the modify question: nothing is written, yet the screen resets.
    press(screen.get(), "Command1");

    QCOMPARE(prompter.shown(), QList<Prompt>({ModifyQuestion}));
    QCOMPARE(db.rows(Stored), before);
    // The reset lists every course by major, not the query's rows.
    QCOMPARE(shownCourses(screen.get()), QStringList({"英语/写作", "计算机/高等数学"}));
    QCOMPARE(boxTexts(screen.get()), Empty);

    // "返回" hands over to a fresh query screen; "退出" to none.
    checkBackOpensAFreshQuery(*screen, "Frm_FindGrean");
    auto again = modificationScreen(Statement(Head + "专业 = ?", {"计算机"}));
    // Command2 (退出) hides the screen and hands over no next screen.
    press(again.get(), "Command2");
    QVERIFY(!again->isVisible());
    QVERIFY(!again->takeNext());
}

void TestCourses::menuCommandsOpenTheScreens()
{
    TestDb db;
    // runCommand returns the class name and caption of the screen the menu command opens.
    QCOMPARE(runCommand("Mun_ShezGrean"), QStringList({"Frm_SheZGrean", "基本课程设置"}));
    QCOMPARE(runCommand("Mun_FindGrean"), QStringList({"Frm_FindGrean", "课程查询"}));
}

// The course statistics screen reads what the setting screen stored, the semester as a date.
void TestCourses::statisticsReportShowsWhatWasSet()
{
    TestDb db;
    FakePrompter prompter;
    FakeViewer viewer;
    db.insertRow(Courses, course("英语", "写作"));
    {
        // Scoped, so the entry screen is gone before the report reads the table.
        Frm_SheZGrean screen;
        showActive(screen);
        QStringList typed = textsOf(course("计算机", "线性代数"));
        // Index 7 is 课程性质, so the new course is 选修 while the seeded 写作 is 必修.
        typed[7] = "选修";
        typeInto(&screen, typed);
        pickerOf(&screen)->setDate(QDate(2005, 2, 20));
        press(&screen, "Command1");
    }
    Frm_CountGrean statistics;
    showActive(statistics);
    // Check2 with Combo1 set to 选修 narrows the report so the seeded 必修 course does not appear.
    press(&statistics, "Check2");
    type(&statistics, "Combo1", "选修");
    press(&statistics, "Command1");

    QCOMPARE(prompter.texts(), QStringList{"添加成功!"});
    QCOMPARE(viewer.shown().size(), 1);
    QStringList details;
    // Only items with a row index are collected, which leaves out everything else on the page.
    for (const reports::TextItem &item : viewer.last().layout.page(0).items) {
        if (item.row >= 0)
            details << item.text;
    }
    // The report shows the added course's 专业, semester as an ISO date, name, 课时 and 课程性质.
    QCOMPARE(details, QStringList({"计算机", "2005-02-20", "线性代数", "64", "选修"}));
}

// Builds the application object and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestCourses)
#include "tst_courses.moc"
