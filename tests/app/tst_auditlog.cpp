#include "app/frm_auditlog.h"
#include "records/audit.h"
#include "records/entry.h"
#include "records/login.h"
#include "engine/schema.h"
#include "engine/sql.h"
#include "exchange/tableexport.h"
#include "support/fakechooser.h"
#include "support/fakeprompter.h"
#include "support/fakeviewer.h"
#include "support/screendriver.h"
#include "support/testdb.h"
#include "ui/recordgrid.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The administrator's screen of the trail, driven as a user does: the filters find their
// entries (newest first) and refuse a day that does not exist, the chosen entry shows in
// full, and "校验记录" names an entry another program changed.
namespace {

const Login Wang{QStringLiteral("王老师"), QStringLiteral("管理员")};
const Login Li{QStringLiteral("李老师"), QStringLiteral("管理员")};

const QStringList FilterBoxes{"FromDate", "ToDate", "UserName", "TableName", "Action", "KeyText"};

// Four entries by two clerks, on two tables, on four days:
// 1 王老师 增加 班级表 2026-01-05, 2 王老师 修改 班级表 2026-01-06 (人数 45 → 46),
// 3 李老师 增加 成绩表 2026-01-07, 4 李老师 删除 班级表 2026-02-01.
void writeFourEntries(const TestDb &fixture)
{
    login::setCurrent(&Wang);
    const db::FieldValues classRow{{"年级", "2004"}, {"专业", "计算机"}, {"人数", "45"}};
    const qint64 id = entry::append(schema::Classes, classRow);
    db::FieldValues changed = classRow;
    changed[2].second = "46";
    QCOMPARE(entry::updateUnlessDuplicate(schema::Classes, id, {"年级", "专业"}, changed), entry::Rewritten::Done);
    login::setCurrent(&Li);
    entry::append(schema::Grades, {{"学号", "040101"}, {"姓名", "张三"}, {"学期", "第一学期"}, {"考试科目", "数学"}});
    QVERIFY(entry::remove(schema::Classes, id));
    login::setCurrent(nullptr);
    // The days, as another program sets them (the chain is not what these tests read).
    const QStringList days{"2026-01-05 08:00:00", "2026-01-06 23:59:59", "2026-01-07 00:00:00", "2026-02-01 10:00:00"};
    QStringList sql;
    for (int i = 0; i < days.size(); ++i)
        sql << QStringLiteral("UPDATE 操作记录 SET 时间 = '%1' WHERE 序号 = %2").arg(days.at(i)).arg(i + 1);
    fixture.tamper(sql);
}

// Fills the filter boxes (FilterBoxes' order; an empty list text is "全部") and presses "查询".
void filter(QWidget *screen, const QStringList &texts)
{
    for (int i = 0; i < FilterBoxes.size(); ++i) {
        QWidget *box = findControl(screen, FilterBoxes.at(i));
        const QString text = texts.value(i);
        if (auto *list = qobject_cast<QComboBox *>(box))
            choose(list, text.isEmpty() ? QStringLiteral("全部") : text);
        else if (text.size() > 100 || std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isPrint(); }))
            paste(box, text); // as no key would give it
        else
            type(box, text);
        QCOMPARE(textOf(screen, FilterBoxes.at(i)), text.isEmpty() && qobject_cast<QComboBox *>(box) ? QStringLiteral("全部") : text);
    }
    press(screen, "FindButton");
}

// The 序号 of the entries the grid shows, in its order.
QStringList shownNumbers(QWidget *screen)
{
    QStringList numbers;
    for (const QString &row : shownRows(gridOf(screen)))
        numbers << row.section(u'|', 0, 0);
    return numbers;
}

} // namespace

class TestAuditLog : public QObject
{
    Q_OBJECT
private slots:
    void filtersFindTheirEntries_data();
    void filtersFindTheirEntries();
    void badFilterIsRefused_data();
    void badFilterIsRefused();
    void chosenEntryShownInFull();
    void exportWritesTheEntriesFound();
    void checkNamesTamperedEntry_data();
    void checkNamesTamperedEntry();
    void checkNamesWhatTheWitnessAndTheSlipMiss_data();
    void checkNamesWhatTheWitnessAndTheSlipMiss();
    void slipFiguresTypedOrMistyped_data();
    void slipFiguresTypedOrMistyped();
    void slipPrintsOnOnePage();
};

void TestAuditLog::filtersFindTheirEntries_data()
{
    QTest::addColumn<QStringList>("filters"); // FilterBoxes' texts
    QTest::addColumn<QStringList>("numbers"); // shown, newest first

    QTest::newRow("none") << QStringList() << QStringList{"4", "3", "2", "1"};
    QTest::newRow("days, both ends included") << QStringList{"2026-1-5", "2026-01-06"} << QStringList{"2", "1"};
    QTest::newRow("from a day on") << QStringList{"2026/1/7"} << QStringList{"4", "3"};
    QTest::newRow("up to a day") << QStringList{"", " 2026.1.6 "} << QStringList{"2", "1"};
    // Every day the boxes take is a bound, the last there is too.
    QTest::newRow("up to the last day") << QStringList{"2026-1-6", "9999-12-31"} << QStringList{"4", "3", "2"};
    QTest::newRow("from the first day") << QStringList{"0001-01-01", "2026-1-5"} << QStringList{"1"};
    QTest::newRow("user, blanks around") << QStringList{"", "", " 李老师 "} << QStringList{"4", "3"};
    QTest::newRow("table") << QStringList{"", "", "", "成绩表"} << QStringList{"3"};
    QTest::newRow("action") << QStringList{"", "", "", "", "删除"} << QStringList{"4"};
    QTest::newRow("key text") << QStringList{"", "", "", "", "", "计算机"} << QStringList{"4", "2", "1"};
    QTest::newRow("all together") << QStringList{"2026-1-1", "2026-1-31", "王老师", "班级表", "修改", "2004"}
                                  << QStringList{"2"};
    QTest::newRow("a user with none") << QStringList{"", "", "赵老师"} << QStringList();
    // Typed values are bound, never part of the statement.
    QTest::newRow("quotes and a statement")
        << QStringList{"", "", "' or '1'='1", "", "", "'; drop table 操作记录; --"} << QStringList();
    QTest::newRow("10000 characters") << QStringList{"", "", "", "", "", QStringLiteral("计算机'%_\\").repeated(1250)}
                                      << QStringList();
    QTest::newRow("control characters") << QStringList{"", "", "", "", "", QStringLiteral("计\u0001\u0007\u001b算机") + QChar(0)}
                                        << QStringList();
}

void TestAuditLog::filtersFindTheirEntries()
{
    QFETCH(QStringList, filters);
    QFETCH(QStringList, numbers);
    TestDb fixture;
    writeFourEntries(fixture);
    FakePrompter prompter;
    Frm_AuditLog screen;
    showActive(screen);
    QCOMPARE(shownNumbers(&screen), (QStringList{"4", "3", "2", "1"}));

    filter(&screen, filters);
    // A server's texts cannot hold NUL: the user is told why.
    if (TestDb::onServer() && filters.join(QString()).contains(QChar(0)))
        QCOMPARE(prompter.texts(), QStringList{"数据库操作失败：" + db::NulRefused});
    else
        QVERIFY2(prompter.shown().isEmpty(), qPrintable(prompter.texts().join('\n')));
    if (prompter.shown().isEmpty())
        QCOMPARE(shownNumbers(&screen), numbers);
    QCOMPARE(fixture.count(schema::AuditLog), 4);
}

void TestAuditLog::badFilterIsRefused_data()
{
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("focus");

    const QString notADay = "%1不是有效的日期，请按“年-月-日”输入，例如 2026-12-13！";
    QTest::newRow("30 February") << QStringList{"2026-2-30"} << notADay.arg("开始日期") << "FromDate";
    QTest::newRow("month 13") << QStringList{"2026-1-1", "2026-13-1"} << notADay.arg("结束日期") << "ToDate";
    QTest::newRow("words") << QStringList{"", "明天"} << notADay.arg("结束日期") << "ToDate";
    QTest::newRow("a statement") << QStringList{"2026-1-1' or '1'='1"} << notADay.arg("开始日期") << "FromDate";
    QTest::newRow("10000 characters") << QStringList{QStringLiteral("2026-1-1").repeated(1250)} << notADay.arg("开始日期")
                                      << "FromDate";
    QTest::newRow("last before first") << QStringList{"2026-2-1", "2026-1-31"} << "结束日期不能早于开始日期！" << "ToDate";
}

void TestAuditLog::badFilterIsRefused()
{
    QFETCH(QStringList, filters);
    QFETCH(QString, told);
    QFETCH(QString, focus);
    TestDb fixture;
    writeFourEntries(fixture);
    FakePrompter prompter;
    Frm_AuditLog screen;
    showActive(screen);
    filter(&screen, {"", "", "李老师"});
    QCOMPARE(shownNumbers(&screen), (QStringList{"4", "3"}));

    filter(&screen, filters);
    QCOMPARE(prompter.shown(), (QList<ui::Prompt>{{told, "信息提示", ui::Buttons::Ok, ui::Icon::Exclamation}}));
    QCOMPARE(focusName(screen), focus);
    // The rows of the last accepted filter stay.
    QCOMPARE(shownNumbers(&screen), (QStringList{"4", "3"}));
}

void TestAuditLog::chosenEntryShownInFull()
{
    TestDb fixture;
    writeFourEntries(fixture);
    Frm_AuditLog screen;
    showActive(screen);
    clickRow(gridOf(&screen), 2);
    const QString host = fixture.rows("SELECT 电脑 FROM 操作记录 WHERE 序号 = 2").value(0).value(0);
    QCOMPARE(control<QPlainTextEdit>(screen, "Detail")->toPlainText(),
             QStringLiteral("序号：2    时间：2026-01-06 23:59:59\n用户名：王老师（管理员）    电脑：%1\n"
                            "操作：修改    表名：班级表\n关键字：年级：2004；专业：计算机\n\n修改前：\n人数：45\n\n修改后：\n人数：46")
                 .arg(host));
    clickRow(gridOf(&screen), 0);
    QVERIFY(control<QPlainTextEdit>(screen, "Detail")->toPlainText().endsWith(
        "修改前：\n年级：2004\n专业：计算机\n人数：46\n辅导员：\n备注："));
    // A new query shows nothing chosen until a row is.
    filter(&screen, {"", "", "", "成绩表"});
    QCOMPARE(control<QPlainTextEdit>(screen, "Detail")->toPlainText(), QString());
    // Written before anyone logged in (the first administrator): no empty role shown.
    entry::append(schema::Classes, {{"年级", "2005"}, {"专业", "数学"}});
    filter(&screen, {});
    clickRow(gridOf(&screen), 0);
    QCOMPARE(control<QPlainTextEdit>(screen, "Detail")->toPlainText().section(u'\n', 1, 1),
             QStringLiteral("用户名：    电脑：%1").arg(host));
}

void TestAuditLog::exportWritesTheEntriesFound()
{
    TestDb fixture;
    writeFourEntries(fixture);
    FakePrompter prompter;
    FakeChooser chooser;
    QTemporaryDir dir;
    chooser.answer = dir.filePath("操作记录.csv");
    exchange::installGridCommands();
    Frm_AuditLog screen;
    RecordGrid::setExtension({});
    showActive(screen);
    filter(&screen, {"", "", "", "班级表"});
    RecordGrid *grid = gridOf(&screen);
    grid->findChild<QAction *>("exportCsv")->trigger();

    QVERIFY2(prompter.last().text.startsWith("已导出 3 行"), qPrintable(prompter.last().text));
    QFile written(chooser.answer);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    QVERIFY2(text.contains("序号,时间,用户名,身份,电脑,操作,表名,关键字,修改前,修改后"), qPrintable(text));
    // Newest first, as shown; the before and after whole.
    const qsizetype deleted = text.indexOf("\n4,2026-02-01 10:00:00,李老师,管理员,");
    const qsizetype modified = text.indexOf("\n2,2026-01-06 23:59:59,王老师,管理员,");
    QVERIFY2(deleted > 0 && modified > deleted && text.indexOf("\n1,2026-01-05") > modified, qPrintable(text));
    QVERIFY2(text.contains("修改,班级表,年级：2004；专业：计算机,人数：45,人数：46"), qPrintable(text));
    QVERIFY2(!text.contains("成绩表"), qPrintable(text));
}

void TestAuditLog::checkNamesTamperedEntry_data()
{
    QTest::addColumn<QString>("sql"); // run by another program
    QTest::addColumn<ui::Prompt>("told");

    QTest::newRow("intact") << QString() << ui::Prompt{"全部 3 条操作记录完好。", "校验记录"};
    QTest::newRow("altered") << "UPDATE 操作记录 SET 修改后 = '年级：2099' WHERE 序号 = 2"
                             << ui::Prompt{"第 2 号操作记录被改动、删除或插入，从这一条起的记录不可信。", "校验记录",
                                           ui::Buttons::Ok, ui::Icon::Exclamation};
    QTest::newRow("removed") << "DELETE FROM 操作记录 WHERE 序号 = 1"
                             << ui::Prompt{"第 1 号操作记录被改动、删除或插入，从这一条起的记录不可信。", "校验记录",
                                           ui::Buttons::Ok, ui::Icon::Exclamation};
}

void TestAuditLog::checkNamesTamperedEntry()
{
    QFETCH(QString, sql);
    QFETCH(ui::Prompt, told);
    TestDb fixture;
    login::setCurrent(&Wang);
    for (const QString &grade : {"2001", "2002", "2003"})
        entry::append(schema::Classes, {{"年级", grade}, {"专业", "计算机"}});
    login::setCurrent(nullptr);
    FakePrompter prompter;
    // The window stays open while another program edits the trail: the check reads what is
    // stored now, not what the grid read when it opened.
    Frm_AuditLog screen;
    showActive(screen);
    press(&screen, "CheckButton");
    // The chain first, then this PC's witness: none yet here, whose first one the check keeps.
    QCOMPARE(prompter.texts().size(), 1);
    QCOMPARE(prompter.texts().at(0).section("\n\n", 0, 0), QString("全部 3 条操作记录完好。"));
    QVERIFY2(prompter.texts().at(0).section("\n\n", 1).contains("无法与本机的见证比较"), qPrintable(prompter.texts().at(0)));
    prompter.clear();
    if (!sql.isEmpty())
        fixture.tamper({sql});
    press(&screen, "CheckButton");
    QVERIFY(!prompter.shown().isEmpty());
    ui::Prompt first = prompter.shown().at(0);
    first.text = first.text.section("\n\n", 0, 0);
    QCOMPARE(first, told);
}

void TestAuditLog::checkNamesWhatTheWitnessAndTheSlipMiss_data()
{
    QTest::addColumn<QStringList>("sql"); // run by another program after the slip was saved
    QTest::addColumn<bool>("rechain");    // the chain made anew from entry 2 after `sql`
    QTest::addColumn<QString>("witness"); // what the check says of this PC's witness
    QTest::addColumn<QString>("slip");    // and of the slip

    QTest::newRow("intact, gone on") << QStringList() << false << "与本机的见证相符"
                                     << "与记录确认单相符：操作记录从确认单上的第 3 号继续，之后又有 1 条记录（到第 4 号）。";
    QTest::newRow("the newest deleted") << QStringList{"DELETE FROM 操作记录 WHERE 序号 > 1"} << false
                                        << "操作记录第 1 号以后的记录已被删除"
                                        << "确认单上的序号和校验值与任何一条操作记录都不符：操作记录中没有第 3 号，最后一条是第 1 号";
    QTest::newRow("every entry deleted") << QStringList{"DELETE FROM 操作记录"} << false << "操作记录已被全部删除"
                                         << "确认单上的序号和校验值与任何一条操作记录都不符：操作记录中一条记录也没有";
    QTest::newRow("one changed, the later ones made anew")
        << QStringList{"UPDATE 操作记录 SET 修改后 = '年级：2099' WHERE 序号 = 2"} << true << "操作记录第 3 号或它以前的记录已被改写"
        << "确认单上的序号和校验值与任何一条操作记录都不符：第 3 号记录的校验值与确认单上的不同";
    QTest::newRow("one put in at the smallest key")
        << QStringList{"INSERT INTO 操作记录 (id, 序号, 时间, 用户名, 身份, 电脑, 操作, 表名, 关键字, 修改前, 修改后, 校验值) "
                       "SELECT -9223372036854775808, 0, 时间, 用户名, 身份, 电脑, 操作, 表名, 关键字, 修改前, 修改后, 校验值 "
                       "FROM 操作记录 WHERE 序号 = 2"}
        << false << "操作记录中有记录被插入或删除：第 0 号起的记录不可信"
        << "无法与记录确认单核对：确认单上的第 3 号在不可信的记录中。";
}

void TestAuditLog::checkNamesWhatTheWitnessAndTheSlipMiss()
{
    QFETCH(QStringList, sql);
    QFETCH(bool, rechain);
    QFETCH(QString, witness);
    QFETCH(QString, slip);
    TestDb fixture;
    login::setCurrent(&Wang);
    for (const QString &grade : {"2001", "2002", "2003"})
        entry::append(schema::Classes, {{"年级", grade}, {"专业", "计算机"}});
    FakePrompter prompter;
    FakeChooser chooser;
    QTemporaryDir dir;
    chooser.answer = dir.filePath("确认单.txt");
    Frm_AuditLog screen;
    showActive(screen);
    // This PC's witness and a saved slip, both of entry 3.
    press(&screen, "CheckButton");
    press(&screen, "SaveSlipButton");
    QCOMPARE(prompter.texts().value(1), "记录确认单已保存到 " + QDir::toNativeSeparators(chooser.answer) + "（第 3 号）。请把它保存在数据库以外的地方。");
    QFile saved(chooser.answer);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(saved.readAll()).contains("序号：3\n"));
    prompter.clear();

    entry::append(schema::Classes, {{"年级", "2004"}});
    login::setCurrent(nullptr);
    fixture.tamper(sql);
    if (rechain)
        fixture.tamper(fixture.rechained(2));
    // Nothing typed: the slip is read from its file.
    prompter.scriptText({""});
    press(&screen, "CompareSlipButton");
    QVERIFY(prompter.shown().size() >= 2);
    const QString told = prompter.texts().at(1);
    QVERIFY2(told.contains(witness), qPrintable(told));
    QVERIFY2(told.contains(slip), qPrintable(told));
    const bool intact = sql.isEmpty();
    QCOMPARE(prompter.shown().at(1).icon, intact ? ui::Icon::None : ui::Icon::Exclamation);
    // After a mismatch in a whole chain the administrator is asked before the witness moves;
    // "否" keeps it. A broken chain is never accepted as it is.
    const bool asked = !intact && !told.startsWith("第 ");
    QCOMPARE(prompter.shown().size(), asked ? 3 : 2);
    if (asked)
        QVERIFY(prompter.texts().at(2).startsWith("是否以现在的操作记录为准？"));
}

void TestAuditLog::slipFiguresTypedOrMistyped_data()
{
    QTest::addColumn<QString>("typed"); // "%1" stands for entry 2's hash
    QTest::addColumn<QString>("told");
    QTest::newRow("typed as printed") << "2 %1" << "与记录确认单相符：操作记录从确认单上的第 2 号继续，之后又有 1 条记录（到第 3 号）。";
    QTest::newRow("a figure of the hash mistyped") << "2 0%1" << "确认单上的序号和校验值与任何一条操作记录都不符：第 2 号记录的校验值与确认单上的不同";
    QTest::newRow("a number mistyped") << "20 %1" << "确认单上的序号和校验值与任何一条操作记录都不符：操作记录中没有第 20 号，最后一条是第 3 号";
    QTest::newRow("no figures") << "第二号" << "没有读到确认单上的序号和校验值。";
}

void TestAuditLog::slipFiguresTypedOrMistyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, told);
    TestDb fixture;
    login::setCurrent(&Wang);
    for (const QString &grade : {"2001", "2002", "2003"})
        entry::append(schema::Classes, {{"年级", grade}, {"专业", "计算机"}});
    login::setCurrent(nullptr);
    const QString hash = fixture.rows("SELECT 校验值 FROM 操作记录 WHERE 序号 = 2").value(0).value(0);
    // Typed in the groups the printed slip shows, in capitals.
    QString grouped;
    for (int i = 0; i < hash.size(); i += 16)
        grouped += hash.mid(i, 16).toUpper() + " ";
    FakePrompter prompter;
    Frm_AuditLog screen;
    showActive(screen);
    prompter.scriptText({typed.arg(grouped.trimmed())});
    press(&screen, "CompareSlipButton");
    QVERIFY(prompter.shown().size() >= 2);
    QVERIFY2(prompter.texts().at(1).contains(told), qPrintable(prompter.texts().at(1)));
}

void TestAuditLog::slipPrintsOnOnePage()
{
    TestDb fixture;
    login::setCurrent(&Wang);
    entry::append(schema::Classes, {{"年级", "2001"}});
    FakePrompter prompter;
    FakeViewer viewer;
    Frm_AuditLog screen;
    showActive(screen);
    press(&screen, "PrintSlipButton");
    login::setCurrent(nullptr);
    QCOMPARE(viewer.shown().size(), 1);
    const reports::LaidOutReport &slip = viewer.last().layout;
    QCOMPARE(slip.pageCount(), 1);
    QStringList texts;
    for (const reports::TextItem &item : slip.page(0).items)
        texts << item.text;
    // The hash in four groups of sixteen, as it is typed back.
    const QString hash = fixture.rows("SELECT 校验值 FROM 操作记录").value(0).value(0);
    QVERIFY2(texts.contains(hash.left(16) + " " + hash.mid(16, 16) + " " + hash.mid(32, 16) + " " + hash.mid(48)),
             qPrintable(texts.join('|')));
    QVERIFY(texts.contains("1"));
    QVERIFY(texts.contains("王老师"));
    QVERIFY(prompter.shown().isEmpty());
}

QTEST_MAIN(TestAuditLog)
#include "tst_auditlog.moc"
