/*
 * Drives the five statistics screens as a user would: ticking boxes, typing into inputs and
 * clicking Command1. It then checks the statement each screen gives its recordset in Dat_Main, the
 * rows and layout the report viewer receives, and each screen's geometry, fonts and tab order.
 * Every test first creates a TestDb, usually fills it with fillTables, and sets up FakePrompter
 * and FakeViewer before opening a screen, so messages and shown reports can be read back
 * afterwards. Dat_Main returns one data environment whose recordsets keep their last statement and
 * rows after a report closes. Expected statements are built from selectAndBase plus each case's
 * pieces.
 */
#include "tst_reports.h"

#include "support/fakeviewer.h"
#include "support/fakeprompter.h"
#include "support/testdb.h"
#include "support/screendriver.h"
#include "app/screens.h"
#include "engine/dialect.h"
#include "engine/database.h"
#include "engine/dberror.h"
#include "engine/schema.h"
#include "engine/sql.h"
#include "reports/dat_main.h"
#include "reports/frm_countchengj.h"
#include "reports/frm_countclass.h"
#include "reports/frm_countdanga.h"
#include "reports/frm_countgrean.h"
#include "reports/frm_countjiaof.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace reports;

namespace {

// Builds a screen from its object name and shows it, so clicks act on a visible form and the close
// done by Command2 can be seen through isVisible. Callers pass one of the five names listed here.
std::unique_ptr<QDialog> makeScreen(const QString &name)
{
    std::unique_ptr<QDialog> screen;
    if (name == QLatin1String("Frm_CountClass"))
        screen = std::make_unique<Frm_CountClass>();
    else if (name == QLatin1String("Frm_CountDangA"))
        screen = std::make_unique<Frm_CountDangA>();
    else if (name == QLatin1String("Frm_CountGrean"))
        screen = std::make_unique<Frm_CountGrean>();
    else if (name == QLatin1String("Frm_CountChengJ"))
        screen = std::make_unique<Frm_CountChengJ>();
    else if (name == QLatin1String("Frm_CountJiaoF"))
        screen = std::make_unique<Frm_CountJiaoF>();
    screen->show();
    return screen;
}

// The recordset each screen opens when it prints. Any name other than the first four falls to the
// fees recordset.
CommandRecordset &recordsetOf(const QString &screen)
{
    DataEnvironment &main = Dat_Main();
    if (screen == QLatin1String("Frm_CountClass"))
        return main.rsDat_Class;
    if (screen == QLatin1String("Frm_CountDangA"))
        return main.rsDat_Strudent;
    if (screen == QLatin1String("Frm_CountGrean"))
        return main.rsDat_Grean;
    if (screen == QLatin1String("Frm_CountChengJ"))
        return main.rsDat_ChengJ;
    return main.rsDat_JiaoF;
}

// "Text1=2004": types into a text box or an editable combo box.
void typeInput(QWidget *screen, const QString &input)
{
    // The text before the first '=' names the control, and everything after it is typed. So
    // "Text3= 45 " types " 45 " with its blanks, and "Text2=a=b" would type "a=b".
    type(screen, input.section(QLatin1Char('='), 0, 0), input.section(QLatin1Char('='), 1));
}

void print(QWidget *screen)
{
    // Command1 is the 统计打印 button, which runs the selection and shows the report.
    QTest::mouseClick(control<QPushButton>(screen, QStringLiteral("Command1")), Qt::LeftButton);
}

// Rows of every table for the selections below.
void fillTables(TestDb &db)
{
    // Every class row shares 备注 " ", so only the four given columns tell the rows apart.
    const auto classRow = [&](const char *grade, const QVariant &major, const char *size, const char *counsellor) {
        db.insert(schema::Classes, {{"年级", grade}, {"专业", major}, {"人数", size}, {"辅导员", counsellor}, {"备注", " "}});
    };
    classRow("2004", "计算机", "45", "王老师");
    classRow("2004", "英语", "40", "李老师");
    classRow("2005", "计算机", "50", "王老师");
    classRow("2006", QVariant(), "30", "赵老师"); // no 专业: outside every class selection

    // All three students are in grade 2004. The first one's birth date equals the date picker's
    // starting date, 13 May 2004.
    const auto student = [&](const char *number, const char *name, const char *major, QDate born) {
        db.insert(schema::Archive, {{"学号", number}, {"姓名", name}, {"年级", "2004"}, {"专业", major},
                                    {"性别", "男"}, {"出生年月", born}, {"民族", "汉"}, {"籍贯", "浙江"},
                                    {"政治面貌", "团员"}, {"家庭地址", "杭州"}, {"邮政编码", "310000"},
                                    {"联系电话", "0571-1234567"}, {"入学时间", QDate(2004, 9, 1)}, {"备注", " "}});
    };
    student("2004001", "张三", "计算机", QDate(2004, 5, 13));
    student("2004002", "李四", "计算机", QDate(1985, 11, 2));
    student("2004003", "O'Brien", "英语", QDate(1986, 1, 1));

    // Two courses of the computer major and one of the English major, of both kinds, for the 课程性质
    // and 课程名称 selections.
    const auto course = [&](const char *major, const char *name, const char *kind) {
        db.insert(schema::Courses, {{"专业", major}, {"年级", "2004"}, {"学期", QDate(2004, 9, 1)}, {"课程名称", name},
                                    {"教材", "教材"}, {"任课老师", "王老师"}, {"课时", "64"}, {"上课地点", "301"},
                                    {"课程性质", kind}, {"考试性质", "考试"}});
    };
    course("计算机", "高等数学", "必修");
    course("计算机", "大学英语", "选修");
    course("英语", "写作", "必修");

    // Scores are stored as text. "59" and "45.5" are numbers below 60, "60" is not below, and "优"
    // is no number at all.
    const auto grade = [&](const char *number, const char *name, const char *subject, const QVariant &score) {
        db.insert(schema::Grades, {{"学号", number}, {"姓名", name}, {"年级", "2004"}, {"专业", "计算机"},
                                   {"学期", QDate(2005, 2, 20)}, {"考试时间", QDate(2005, 6, 28)}, {"考试科目", subject},
                                   {"考试地点", "301"}, {"课程性质", "必修"}, {"科目分数", score}});
    };
    grade("2004001", "张三", "高等数学", "59");
    grade("2004002", "李四", "高等数学", "60");
    grade("2004003", "王五", "大学英语", "45.5");
    grade("2004004", "赵六", "大学英语", "优");
    db.insert(schema::Grades, {{"学号", "2004005"}, {"姓名", "钱七"}, {"年级", "2004"}, {"专业", "计算机"},
                               {"学期", QDate(2005, 2, 20)}, {"考试时间", QDate(2005, 6, 28)}, {"考试科目", "高等数学"},
                               {"考试地点", "301"}, {"违纪类型", "作弊"}, {"备注", " "}}); // a violation: no score

    // Each fee is due at 1500. Only the second student paid 1200 and owes 300.
    const auto fee = [&](const char *number, const char *name, const char *paid, const char *owed) {
        db.insert(schema::Fees, {{"年级", "2004"}, {"学号", number}, {"姓名", name}, {"专业", "计算机"},
                                 {"学期", QDate(2004, 9, 1)}, {"日期", QDate(2004, 9, 5)}, {"本学期应交费用", "1500"},
                                 {"实际交费", paid}, {"本次欠费", owed}});
    };
    fee("2004001", "张三", "1500", "0");
    fee("2004002", "李四", "1200", "300");
    fee("2004003", "王五", "1500", "0");
}

// The rows a report received, each as "key field/second key field".
QStringList keysOf(const RowSet &rows)
{
    // Student rows give "student number/name". Course rows give "major/course name", and class
    // rows "major/grade", such as "计算机/2004".
    const QString first = rows.fields.contains(QStringLiteral("学号")) ? QStringLiteral("学号") : QStringLiteral("专业");
    const QString second = rows.fields.contains(QStringLiteral("学号"))
                               ? QStringLiteral("姓名")
                               : (rows.fields.contains(QStringLiteral("课程名称")) ? QStringLiteral("课程名称")
                                                                                    : QStringLiteral("年级"));
    QStringList keys;
    for (int r = 0; r < rows.size(); ++r)
        keys << rows.value(r, first).toString() + QLatin1Char('/') + rows.value(r, second).toString();
    return keys;
}

// The fixed start of each screen's statement. A condition such as 专业=专业 is false where the column
// is NULL, so class rows without 专业 never match. The trailing space lets the pieces that follow
// begin with "and". Comparisons against this text are exact, spaces included.
const QHash<QString, QString> &selectAndBase()
{
    static const QHash<QString, QString> pieces = {
        {"Frm_CountClass", "SELECT 年级,专业,人数,辅导员,备注 FROM 班级表 WHERE 年级=年级 AND 专业=专业 "},
        {"Frm_CountDangA", "SELECT * FROM 学生档案 WHERE 学号=学号 AND 姓名=姓名 "},
        {"Frm_CountGrean", "SELECT * FROM 课程表 WHERE 专业=专业 AND 课程名称=课程名称 "},
        {"Frm_CountChengJ", "SELECT * FROM 成绩表 WHERE 学号=学号 AND 姓名=姓名 "},
        {"Frm_CountJiaoF", "SELECT 学号,姓名,学期,本学期应交费用,实际交费,本次欠费 FROM 交费表 WHERE 学号=学号 AND 姓名=姓名 "},
    };
    return pieces;
}

// The failing-score piece, as the engine in use writes it; the cases name it by a mark.
const QString FailingMark = QStringLiteral("<不及格>");
// The engine's own form of "科目分数 below 60", given the same leading "and " as the other pieces.
QString failing()
{
    return "and " + dialect::numberBelow("科目分数", 60);
}

} // namespace

void TestReports::recordsetIsReopenedWithTheNewStatement()
{
    TestDb db;
    fillTables(db);
    CommandRecordset &rs = Dat_Main().rsDat_Class;
    // The rows are read at this reopen, with "2004" bound to the placeholder.
    rs.reopen(Statement(QStringLiteral("SELECT 年级,专业 FROM 班级表 WHERE 年级=? ORDER BY id"), {"2004"}));
    QVERIFY(rs.isOpen());
    QCOMPARE(rs.rows().fields, QStringList({"年级", "专业"}));
    // With only 年级 and 专业 selected, keysOf gives "major/grade".
    QCOMPARE(keysOf(rs.rows()), QStringList({"计算机/2004", "英语/2004"}));

    // The copy is a snapshot until the next open, which reads the same file as the screens.
    db.insert(schema::Classes, {{"年级", "2004"}, {"专业", "数学"}});
    // The insert above changed the table but not the rows already read.
    QCOMPARE(rs.rows().size(), 2);
    const Statement second(QStringLiteral("SELECT 年级,专业 FROM 班级表 WHERE 专业=? ORDER BY id"), {"数学"});
    rs.reopen(second);
    // source() keeps the last statement given to reopen.
    QCOMPARE(rs.source(), second);
    QCOMPARE(keysOf(rs.rows()), QStringList({"数学/2004"}));

    rs.close();
    QVERIFY(!rs.isOpen());
    // A closed recordset holds no rows.
    QCOMPARE(rs.rows().size(), 0);

    // A statement the database rejects throws DbError and leaves the recordset closed.
    QVERIFY_THROWS_EXCEPTION(DbError, rs.reopen(Statement(QStringLiteral("SELECT * FROM 没有的表"))));
    QVERIFY(!rs.isOpen());
}

void TestReports::recordsetReadsLongSelectionsAsAsked()
{
    TestDb db;
    FakePrompter prompter;
    // Five full blocks plus five rows, so the selection ends partway into a sixth block.
    const int total = RowSet::BlockRows * 5 + 5;
    {
        // All inserts are committed together in one transaction.
        db::Transaction transaction;
        for (int i = 0; i < total; ++i)
            db.insert(schema::Classes, {{"年级", QString::number(10000 + i)}, {"专业", QStringLiteral("专业%1").arg(i)}});
        transaction.commit();
    }
    CommandRecordset &rs = Dat_Main().rsDat_Class;
    rs.reopen(Statement(QStringLiteral("SELECT 年级,专业 FROM 班级表 WHERE 年级>? ORDER BY id"), {"10000"}));
    const RowSet rows = rs.rows();
    // The condition 年级>"10000" excludes only the first row inserted, so row r of the result holds
    // 专业(r+1).
    QCOMPARE(rows.size(), total - 1);
    // Asked for out of order (a far page first, then back), every row is the right one.
    for (int row : {700, 3, 260, 255, 256, total - 2, 0, 511, 512})
        QCOMPARE(rows.value(row, "专业").toString(), QStringLiteral("专业%1").arg(row + 1));

    // Rows that can no longer be read print empty; the user is told once.
    db::close();
    const int unread = RowSet::BlockRows * 3 + 10; // nor its block, nor the next
    QCOMPARE(rows.value(unread, "专业").toString(), QString());
    QCOMPARE(rows.value(unread + RowSet::BlockRows, "专业").toString(), QString());
    // QTRY_COMPARE retries until the message appears, so it need not be shown at once. Two
    // unreadable rows still give only one message.
    QTRY_COMPARE(prompter.shown().size(), 1);
    QVERIFY(prompter.last().text.startsWith(QStringLiteral("数据库操作失败：")));
    // Rows read before stay.
    QCOMPARE(rows.value(0, "专业").toString(), QStringLiteral("专业1"));
    rs.close();
}

void TestReports::screensAsLaidOut_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("client");
    // Geometry is given in twips and converted with twips() before it is compared with pixels.
    QTest::addColumn<QStringList>("controls"); // name|caption|left,top,width,height in twips
    QTest::addColumn<QStringList>("tabOrder");

    QTest::newRow("classes") << "Frm_CountClass" << "班级统计分析" << QSize(7005, 2115)
                             << QStringList{"Check1|年级：|360,240,975,255", "Text1||1560,240,1575,375",
                                            "Check2|专业：|3840,240,975,255", "Text2||5040,240,1575,375",
                                            "Check3|人数：|360,840,975,255", "Text3||1560,840,1575,375",
                                            "Check4|辅导员：|3840,840,1335,375", "Text4||5040,840,1575,375",
                                            "Command1|统计打印|1680,1440,1215,495", "Command2|退出|4320,1440,1215,495"}
                             << QStringList{"Command1", "Command2", "Check1", "Text1", "Check2", "Text2", "Check3",
                                            "Text3", "Check4", "Text4"};
    QTest::newRow("archive") << "Frm_CountDangA" << "档案统计分析" << QSize(7095, 2145)
                             << QStringList{"Check1|学号：|360,240,1215,375", "Text1||1320,240,1695,375",
                                            "Check2|姓名：|3840,240,1095,375", "Text2||4800,240,1935,375",
                                            "Check3|专业：|360,840,1335,375", "Text3||1320,840,1695,375",
                                            "Check4|出生年月：|3360,840,1575,375", "DTPicker1||4800,840,1935,375",
                                            "Command1|统计打印|1680,1440,1215,495", "Command2|退出|4200,1440,1215,495"}
                             << QStringList{"Check1", "Text1", "Check2", "Text2", "Check3", "Check4", "DTPicker1",
                                            "Command1", "Command2", "Text3"};
    QTest::newRow("courses") << "Frm_CountGrean" << "课程统计分析" << QSize(7230, 2205)
                             << QStringList{"Check1|专业：|240,360,975,375", "Text1||1200,360,2295,375",
                                            "Check2|课程性质：|4440,360,1575,375", "Combo1||5760,360,1095,360",
                                            "Check4|课程名称：|240,960,1455,375", "Text3||1680,960,2295,375",
                                            "Command1|统计打印|1920,1560,1215,495", "Command2|退出|4320,1560,1215,495"}
                             << QStringList{"Check1", "Text1", "Check2", "Combo1", "Check4", "Text3", "Command1",
                                            "Command2"};
    QTest::newRow("grades") << "Frm_CountChengJ" << "成绩统计分析" << QSize(7185, 2160)
                            << QStringList{"Check1|学号：|360,360,1095,255", "Text1||1440,240,1935,375",
                                           "Check2|姓名：|4200,360,975,255", "Text2||5160,240,1575,375",
                                           "Check3|考试科目：|360,960,1455,255", "Text3||1680,840,1815,375",
                                           "Check4|不及格|4200,960,1455,255",
                                           "Command1|统计打印|1800,1440,1215,495", "Command2|退出|4200,1440,1215,495"}
                            << QStringList{"Command1", "Command2", "Check1", "Text1", "Check2", "Text2", "Check3",
                                           "Text3", "Check4"};
    QTest::newRow("fees") << "Frm_CountJiaoF" << "交费统计分析" << QSize(7335, 2325)
                          << QStringList{"Check1|学号：|360,360,975,255", "Text1||1320,360,2055,375",
                                         "Check2|姓名：|3960,480,975,255", "Text2||5040,360,1935,375",
                                         "Check3|实际交费：|360,960,1575,255", "Text3||1680,960,1695,375",
                                         "Check4|本次欠费：|3960,960,1455,255", "Text4||5280,960,1695,375",
                                         "Command1|统计打印|2040,1680,1215,495", "Command2|退出|4200,1680,1215,495"}
                          << QStringList{"Check1", "Text1", "Check2", "Text2", "Check3", "Text3", "Check4", "Text4",
                                         "Command1", "Command2"};
}

void TestReports::screensAsLaidOut()
{
    QFETCH(QString, screen);
    QFETCH(QString, title);
    QFETCH(QSize, client);
    QFETCH(QStringList, controls);
    QFETCH(QStringList, tabOrder);

    TestDb db;
    FakePrompter prompter;
    std::unique_ptr<QDialog> form = makeScreen(screen);
    QCOMPARE(form->objectName(), screen);
    QCOMPARE(form->windowTitle(), title);
    // The client size in twips, converted as the controls are.
    QCOMPARE(form->size(), QSize(twips(client.width()), twips(client.height())));
    // Equal minimum and maximum sizes mean the screen cannot be resized.
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QVERIFY(!(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    for (const QString &entry : controls) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        const QStringList box = parts.at(2).split(QLatin1Char(','));
        QWidget *widget = control<QWidget>(form.get(), parts.at(0));
        QCOMPARE(widget->geometry(), QRect(twips(box.at(0).toInt()), twips(box.at(1).toInt()),
                                           twips(box.at(2).toInt()), twips(box.at(3).toInt())));
        const bool combo = qobject_cast<QComboBox *>(widget);
        QCOMPARE(widget->font().family(), QStringLiteral("宋体"));
        // Combo boxes use 12 points; every other control uses 10.5.
        QCOMPARE(widget->font().pointSizeF(), combo ? 12.0 : 10.5);
        if (auto *check = qobject_cast<QCheckBox *>(widget)) {
            QCOMPARE(check->text(), parts.at(1));
            QVERIFY(!check->isChecked());
        } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
            QCOMPARE(button->text(), parts.at(1));
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            QCOMPARE(edit->text(), QString());
        }
    }
    // Only the course screen has Combo1. It starts empty but editable, with its three kinds
    // listed.
    if (auto *combo = form->findChild<QComboBox *>(QStringLiteral("Combo1"))) {
        QCOMPARE(combo->count(), 3);
        QCOMPARE(QStringList({combo->itemText(0), combo->itemText(1), combo->itemText(2)}),
                 QStringList({"必修", "选修", "自开"}));
        QCOMPARE(combo->currentText(), QString());
        QVERIFY(combo->isEditable());
    }
    // Only the archive screen has DTPicker1. Its starting date equals the first student's birth
    // date.
    if (auto *picker = form->findChild<QDateEdit *>(QStringLiteral("DTPicker1")))
        QCOMPARE(picker->date(), QDate(2004, 5, 13));

    // tabChain's result must equal the listed order exactly.
    QCOMPARE(tabChain(form.get(), tabOrder), tabOrder);

    // "退出" closes at once, without a question.
    QTest::mouseClick(control<QPushButton>(form.get(), QStringLiteral("Command2")), Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QVERIFY(prompter.shown().isEmpty());
}

void TestReports::statementForTicks_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<QStringList>("inputs");
    // Each case's SQL after the select piece and base condition; each "?" takes the next entry of
    // values.
    QTest::addColumn<QString>("pieces"); // after the select piece and base condition
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("report");

    // Typing without ticking adds nothing to the statement.
    QTest::newRow("classes, none") << "Frm_CountClass" << QStringList() << QStringList{"Text1=2004"} << ""
                                   << QVariantList() << "Dat_Class";
    QTest::newRow("classes, 年级 and 专业")
        << "Frm_CountClass" << QStringList{"Check1", "Check2"} << QStringList{"Text1=2004", "Text2=计算机"}
        << "and 年级=? and 专业=? " << QVariantList{"2004", "计算机"} << "Dat_Class";
    // The typed value is bound as typed, blanks included.
    QTest::newRow("classes, 人数 typed with blanks")
        << "Frm_CountClass" << QStringList{"Check3"} << QStringList{"Text3= 45 "} << "and 人数=? "
        << QVariantList{" 45 "} << "Dat_Class";
    // Ticked in reverse, yet the pieces come in the screen's fixed order.
    QTest::newRow("classes, all")
        << "Frm_CountClass" << QStringList{"Check4", "Check3", "Check2", "Check1"}
        << QStringList{"Text1=2004", "Text2=计算机", "Text3=45", "Text4=王老师"}
        << "and 年级=? and 专业=? and 人数=? and 辅导员=? " << QVariantList{"2004", "计算机", "45", "王老师"} << "Dat_Class";
    // The picker's starting date bound as "2004-05-13". This piece has its own spacing, with a
    // leading blank and one before the "?".
    QTest::newRow("archive, 出生年月") << "Frm_CountDangA" << QStringList{"Check4"} << QStringList() << " and 出生年月= ? "
                                       << QVariantList{"2004-05-13"} << "Dat_Strudent";
    QTest::newRow("archive, all")
        << "Frm_CountDangA" << QStringList{"Check1", "Check2", "Check3", "Check4"}
        << QStringList{"Text1=2004001", "Text2=张三", "Text3=计算机"} << "and 学号=? and 姓名=? and 专业=?  and 出生年月= ? "
        << QVariantList{"2004001", "张三", "计算机", "2004-05-13"} << "Dat_Strudent";
    QTest::newRow("courses, 课程性质") << "Frm_CountGrean" << QStringList{"Check2"} << QStringList{"Combo1=必修"}
                                       << "and 课程性质=? " << QVariantList{"必修"} << "Dat_Grean";
    QTest::newRow("courses, all")
        << "Frm_CountGrean" << QStringList{"Check1", "Check2", "Check4"}
        << QStringList{"Text1=计算机", "Combo1=选修", "Text3=大学英语"} << "and 专业=? and 课程性质=? and 课程名称=? "
        << QVariantList{"计算机", "选修", "大学英语"} << "Dat_Grean";
    // The failing piece binds no value.
    QTest::newRow("grades, 不及格") << "Frm_CountChengJ" << QStringList{"Check4"} << QStringList() << FailingMark
                                    << QVariantList() << "Dat_ChengJ";
    QTest::newRow("grades, all")
        << "Frm_CountChengJ" << QStringList{"Check1", "Check2", "Check3", "Check4"}
        << QStringList{"Text1=2004001", "Text2=张三", "Text3=高等数学"} << "and 学号=? and 姓名=? and 考试科目=? " + FailingMark
        << QVariantList{"2004001", "张三", "高等数学"} << "Dat_ChengJ";
    QTest::newRow("fees, 实际交费 and 本次欠费")
        << "Frm_CountJiaoF" << QStringList{"Check3", "Check4"} << QStringList{"Text3=1500", "Text4=0"}
        << "and 实际交费=? and 本次欠费=? " << QVariantList{"1500", "0"} << "Dat_JiaoF";
    QTest::newRow("fees, all")
        << "Frm_CountJiaoF" << QStringList{"Check1", "Check2", "Check3", "Check4"}
        << QStringList{"Text1=2004001", "Text2=张三", "Text3=1500", "Text4=0"} << "and 学号=? and 姓名=? and 实际交费=? and 本次欠费=? "
        << QVariantList{"2004001", "张三", "1500", "0"} << "Dat_JiaoF";
}

void TestReports::statementForTicks()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, ticks);
    QFETCH(QStringList, inputs);
    QFETCH(QString, pieces);
    QFETCH(QVariantList, values);
    QFETCH(QString, report);

    TestDb db;
    fillTables(db);
    FakePrompter prompter;
    FakeViewer viewer;
    std::unique_ptr<QDialog> form = makeScreen(screen);
    for (const QString &check : ticks)
        press(form.get(), check);
    for (const QString &input : inputs)
        typeInput(form.get(), input);
    print(form.get());

    // Any message shown would appear here in the failure output.
    QCOMPARE(prompter.texts().join(QLatin1Char('\n')), QString());
    const CommandRecordset &rs = recordsetOf(screen);
    QVERIFY(rs.isOpen());
    // The expected SQL is the select piece and base condition plus the pieces, with the mark
    // replaced by the engine's failing condition.
    QCOMPARE(rs.source().sql, selectAndBase().value(screen) + QString(pieces).replace(FailingMark, failing()));
    QCOMPARE(rs.source().values, values);
    QCOMPARE(viewer.shown().size(), 1);
    QCOMPARE(viewer.last().report, report);
    // The viewer gets exactly the rows the recordset read.
    QCOMPARE(viewer.last().rows, rs.rows());
}

void TestReports::selectedRows_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("rows");

    // The 2006 class has no 专业, so the base condition leaves it out even with nothing ticked.
    QTest::newRow("classes, nothing ticked: rows with 年级 and 专业")
        << "Frm_CountClass" << QStringList() << QStringList() << QStringList{"计算机/2004", "英语/2004", "计算机/2005"};
    QTest::newRow("classes, 年级 2004") << "Frm_CountClass" << QStringList{"Check1"} << QStringList{"Text1=2004"}
                                        << QStringList{"计算机/2004", "英语/2004"};
    // A ticked box always applies: a grade that is no number matches no class.
    QTest::newRow("classes, 年级 2004级") << "Frm_CountClass" << QStringList{"Check1"} << QStringList{"Text1=2004级"}
                                          << QStringList();
    QTest::newRow("classes, 辅导员") << "Frm_CountClass" << QStringList{"Check4"} << QStringList{"Text4=王老师"}
                                     << QStringList{"计算机/2004", "计算机/2005"};
    // An empty input still applies once its box is ticked, and no student has an empty 学号.
    QTest::newRow("archive, 学号 empty") << "Frm_CountDangA" << QStringList{"Check1"} << QStringList()
                                         << QStringList();
    // As with 学号, an empty 姓名 matches no student.
    QTest::newRow("archive, 姓名 empty") << "Frm_CountDangA" << QStringList{"Check2"} << QStringList()
                                         << QStringList();
    // The name's quote is a bound value, so the student is found.
    QTest::newRow("archive, 姓名 with a quote") << "Frm_CountDangA" << QStringList{"Check2"}
                                                << QStringList{"Text2=O'Brien"} << QStringList{"2004003/O'Brien"};
    QTest::newRow("archive, 出生年月 untouched: 13 May 2004")
        << "Frm_CountDangA" << QStringList{"Check4"} << QStringList() << QStringList{"2004001/张三"};
    QTest::newRow("courses, 必修") << "Frm_CountGrean" << QStringList{"Check2"} << QStringList{"Combo1=必修"}
                                   << QStringList{"计算机/高等数学", "英语/写作"};
    QTest::newRow("courses, 专业 and 课程名称")
        << "Frm_CountGrean" << QStringList{"Check1", "Check4"} << QStringList{"Text1=计算机", "Text3=大学英语"}
        << QStringList{"计算机/大学英语"};
    // The violation without a score still counts as a grade row.
    QTest::newRow("grades, nothing ticked: grades and violations")
        << "Frm_CountChengJ" << QStringList() << QStringList()
        << QStringList{"2004001/张三", "2004002/李四", "2004003/王五", "2004004/赵六", "2004005/钱七"};
    // "59" and "45.5" qualify. "60" is not below 60, "优" is no number, and the violation has no
    // score.
    QTest::newRow("grades, 不及格: numbers below 60 only")
        << "Frm_CountChengJ" << QStringList{"Check4"} << QStringList() << QStringList{"2004001/张三", "2004003/王五"};
    // Of the two 高等数学 scores, only 59 is failing.
    QTest::newRow("grades, 考试科目 and 不及格") << "Frm_CountChengJ" << QStringList{"Check3", "Check4"}
                                                 << QStringList{"Text3=高等数学"} << QStringList{"2004001/张三"};
    QTest::newRow("fees, 实际交费 1500") << "Frm_CountJiaoF" << QStringList{"Check3"} << QStringList{"Text3=1500"}
                                         << QStringList{"2004001/张三", "2004003/王五"};
    QTest::newRow("fees, 姓名 and 本次欠费") << "Frm_CountJiaoF" << QStringList{"Check2", "Check4"}
                                             << QStringList{"Text2=李四", "Text4=300"} << QStringList{"2004002/李四"};
}

void TestReports::selectedRows()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, ticks);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, rows);

    TestDb db;
    fillTables(db);
    FakePrompter prompter;
    FakeViewer viewer;
    std::unique_ptr<QDialog> form = makeScreen(screen);
    for (const QString &check : ticks)
        press(form.get(), check);
    for (const QString &input : inputs)
        typeInput(form.get(), input);
    print(form.get());

    QCOMPARE(prompter.texts().join(QLatin1Char('\n')), QString());
    QCOMPARE(viewer.shown().size(), 1);
    // The rows reached the viewer in the order given.
    QCOMPARE(keysOf(viewer.last().rows), rows);
    // The report prints exactly these rows, or says that none matched.
    const LaidOutReport layout = viewer.last().layout;
    int details = 0;
    bool noRowsLine = false;
    for (int p = 0; p < layout.pageCount(); ++p) {
        for (const PlacedBand &band : layout.page(p).bands) {
            // Counts detail bands on every page and notes whether a no-rows band appears anywhere.
            details += band.kind == BandKind::Detail;
            noRowsLine = noRowsLine || band.kind == BandKind::NoRows;
        }
    }
    QCOMPARE(details, rows.size());
    // The no-rows band appears only when nothing matched.
    QCOMPARE(noRowsLine, rows.isEmpty());
}

void TestReports::twoRunsGiveTwoSelections()
{
    TestDb db;
    fillTables(db);
    FakePrompter prompter;
    FakeViewer viewer;
    std::unique_ptr<QDialog> form = makeScreen(QStringLiteral("Frm_CountClass"));
    auto *grade = control<QLineEdit>(form.get(), QStringLiteral("Text1"));
    press(form.get(), QStringLiteral("Check1"));
    typeText(grade, QStringLiteral("2004"));
    print(form.get());
    // Printing empties the input, so the second run reads only what is typed next.
    QCOMPARE(grade->text(), QString());
    typeText(grade, QStringLiteral("2005"));
    print(form.get());

    QCOMPARE(viewer.shown().size(), 2);
    QCOMPARE(keysOf(viewer.shown().at(0).rows), QStringList({"计算机/2004", "英语/2004"}));
    QCOMPARE(keysOf(viewer.shown().at(1).rows), QStringList({"计算机/2005"}));
    // The command recordset holds the last selection after the report closed.
    QCOMPARE(Dat_Main().rsDat_Class.source().values, QVariantList{"2005"});
    QCOMPARE(keysOf(Dat_Main().rsDat_Class.rows()), QStringList({"计算机/2005"}));
}

void TestReports::inputsEmptiedTicksAndPickerKept_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<QStringList>("inputs");

    QTest::newRow("classes") << "Frm_CountClass" << QStringList{"Check1", "Check2", "Check3", "Check4"}
                             << QStringList{"Text1=2004", "Text2=计算机", "Text3=45", "Text4=王老师"};
    // The archive screen has no Text4; its Check4 uses the date picker instead.
    QTest::newRow("archive") << "Frm_CountDangA" << QStringList{"Check1", "Check2", "Check3", "Check4"}
                             << QStringList{"Text1=2004001", "Text2=张三", "Text3=计算机"};
    QTest::newRow("courses") << "Frm_CountGrean" << QStringList{"Check1", "Check2", "Check4"}
                             << QStringList{"Text1=计算机", "Combo1=必修", "Text3=高等数学"};
    QTest::newRow("grades") << "Frm_CountChengJ" << QStringList{"Check1", "Check2", "Check3", "Check4"}
                            << QStringList{"Text1=2004001", "Text2=张三", "Text3=高等数学"};
    QTest::newRow("fees") << "Frm_CountJiaoF" << QStringList{"Check1", "Check2", "Check3", "Check4"}
                          << QStringList{"Text1=2004001", "Text2=张三", "Text3=1500", "Text4=0"};
}

void TestReports::inputsEmptiedTicksAndPickerKept()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, ticks);
    QFETCH(QStringList, inputs);

    TestDb db;
    fillTables(db);
    FakePrompter prompter;
    FakeViewer viewer;
    std::unique_ptr<QDialog> form = makeScreen(screen);
    // The second student's birth date, while the ticked 学号 is the first student's, so the archive
    // selection finds no row.
    const QDate chosen(1985, 11, 2);
    if (auto *picker = form->findChild<QDateEdit *>(QStringLiteral("DTPicker1")))
        picker->setDate(chosen);
    for (const QString &check : ticks)
        press(form.get(), check);
    for (const QString &input : inputs)
        typeInput(form.get(), input);
    print(form.get());
    QCOMPARE(viewer.shown().size(), 1);

    // Only the screens' own Text boxes are checked, leaving out any line edit inside a combo box.
    for (const QLineEdit *edit : form->findChildren<QLineEdit *>()) {
        if (edit->objectName().startsWith(QLatin1String("Text")))
            QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
    }
    for (const QString &check : ticks)
        QVERIFY2(control<QCheckBox>(form.get(), check)->isChecked(), qPrintable(check));
    if (auto *picker = form->findChild<QDateEdit *>(QStringLiteral("DTPicker1"))) {
        QCOMPARE(picker->date(), chosen);
        // The picker keeps its date, and that date was bound as "1985-11-02".
        QCOMPARE(recordsetOf(screen).source().values.last(), QVariant(QStringLiteral("1985-11-02")));
        QCOMPARE(keysOf(viewer.last().rows), QStringList());
    }
    if (auto *combo = form->findChild<QComboBox *>(QStringLiteral("Combo1"))) {
        // The combo's entry is emptied, but its three kinds stay.
        QCOMPARE(combo->currentText(), QString());
        QCOMPARE(combo->count(), 3);
    }

    // The next run reads the inputs as they are now: empty.
    print(form.get());
    QCOMPARE(viewer.shown().size(), 2);
    for (const QVariant &value : recordsetOf(screen).source().values)
        QVERIFY(value.toString().isEmpty() || value == QVariant(QStringLiteral("1985-11-02")));
}

void TestReports::databaseErrorIsReported()
{
    TestDb db;
    fillTables(db);
    FakePrompter prompter;
    FakeViewer viewer;
    // Without 交费表, the fees screen's statement fails at the database.
    db::execute(Statement(QStringLiteral("DROP TABLE 交费表")));
    std::unique_ptr<QDialog> form = makeScreen(QStringLiteral("Frm_CountJiaoF"));
    press(form.get(), QStringLiteral("Check1"));
    typeInput(form.get(), QStringLiteral("Text1=2004001"));
    print(form.get());

    QCOMPARE(prompter.shown().size(), 1);
    // The message starts with "数据库操作失败：" and names the table; the checks below expect a critical
    // icon and the title 错误.
    QVERIFY2(prompter.last().text.startsWith(QStringLiteral("数据库操作失败：")), qPrintable(prompter.last().text));
    QVERIFY(prompter.last().text.contains(QStringLiteral("交费表")));
    QCOMPARE(prompter.last().title, QStringLiteral("错误"));
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);
    QVERIFY(viewer.shown().isEmpty());
    // The failed statement leaves the fees recordset closed, and no report is shown.
    QVERIFY(!Dat_Main().rsDat_JiaoF.isOpen());
    // The action stopped at the error: what the user typed is still there, and the screen works on.
    QCOMPARE(control<QLineEdit>(form.get(), QStringLiteral("Text1"))->text(), QStringLiteral("2004001"));
    QVERIFY(form->isVisible());
}

void TestReports::menuCommandsOpenTheScreens_data()
{
    QTest::addColumn<QString>("command");
    // The object name and window title of the screen each menu command opens.
    QTest::addColumn<QStringList>("screen");

    QTest::newRow("班级统计打印") << "Mun_ClassCount" << QStringList{"Frm_CountClass", "班级统计分析"};
    QTest::newRow("档案统计打印") << "Mun_DandACount" << QStringList{"Frm_CountDangA", "档案统计分析"};
    QTest::newRow("课程统计打印") << "Mun_GreanCount" << QStringList{"Frm_CountGrean", "课程统计分析"};
    QTest::newRow("成绩统计打印") << "Mun_ChengJCount" << QStringList{"Frm_CountChengJ", "成绩统计分析"};
    QTest::newRow("交费统计打印") << "Mun_JiaoFCount" << QStringList{"Frm_CountJiaoF", "交费统计分析"};
}

void TestReports::menuCommandsOpenTheScreens()
{
    QFETCH(QString, command);
    QFETCH(QStringList, screen);

    TestDb db;
    FakePrompter prompter;
    // The command must exist before it is run.
    QVERIFY(app::commandAction(command));
    // runCommand's result must be the opened screen's object name and title, as listed.
    QCOMPARE(runCommand(command), screen);
    // Opening a screen shows no message.
    QCOMPARE(prompter.texts().join('|'), QString());
}
