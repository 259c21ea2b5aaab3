/*
 * Drives every input box of every entry, query, account and statistics screen with hostile text,
 * one test row per screen and box, each on a freshly seeded database. `screens()` describes each
 * screen: its boxes with valid values, its buttons as `Action`s, and the message
 * `Action::expected` predicts for a given box and text. For every input and every action, `act`
 * fills the other boxes, enters the bad text, presses the button and checks the prompts, any
 * handed-over query and any printed report. After each input, `checkDatabase` checks that tables,
 * seeded rows and stored texts hold only what was seeded or typed.
 */
#include "app/frm_createadmin.h"
#include "app/frm_login.h"
#include "archive/frm_adddanga.h"
#include "archive/frm_finddanga.h"
#include "archive/frm_updatedanga.h"
#include "classes/frm_addclass.h"
#include "classes/frm_findclass.h"
#include "classes/frm_updateclass.h"
#include "courses/frm_findgrean.h"
#include "courses/frm_shezgrean.h"
#include "courses/frm_updategrean.h"
#include "records/password.h"
#include "engine/schema.h"
#include "fees/frm_addstrujf.h"
#include "fees/frm_findstrujf.h"
#include "fees/frm_updatestrujf.h"
#include "grades/frm_addchengj.h"
#include "grades/frm_findchengj.h"
#include "grades/frm_struweig.h"
#include "grades/frm_updatechengj.h"
#include "reports/dat_main.h"
#include "reports/frm_countchengj.h"
#include "reports/frm_countclass.h"
#include "reports/frm_countdanga.h"
#include "reports/frm_countgrean.h"
#include "reports/frm_countjiaof.h"
#include "reports/frm_qianfeimd.h"
#include "support/fakeprompter.h"
#include "support/fakeviewer.h"
#include "support/screendriver.h"
#include "support/testdb.h"
#include "ui/recordgrid.h"
#include "users/frm_adduser.h"
#include "users/frm_updatepass.h"
#include "users/usersource.h"

#include <QCheckBox>
#include <QSet>
#include <QTest>
#include <functional>
#include <memory>

// Every text box and editable combo box of every screen, given what a careless or hostile
// user types: the screen must answer with its own message where it has one, store exactly
// what was typed where it stores, and the file must keep its tables and rows.
namespace {

// One hostile text and how it is entered; `name` labels it in failure messages.
struct Input
{
    QString name;
    QString text;
    bool pasted; // no key gives it: entered through the clipboard
};

// The inputs tried in every box. The long one is a ten-character unit repeated 1000 times, so
// 10000 characters, full of quotes, `%`, `_` and backslashes. The inputs marked pasted cannot be
// typed key by key.
QList<Input> commonInputs()
{
    return {
        {"quotes", QStringLiteral("O'Brien \"引号\" ‘单’“双” `反`"), false},
        {"statement", QStringLiteral("'; drop table 班级表; --"), false},
        {"10000 characters", QStringLiteral("名字abc'%_\\").repeated(1000), true},
        {"blanks only", QStringLiteral("   \u3000 "), false},
        {"control characters", QStringLiteral("\t行") + QChar(0) + QStringLiteral("\u0001\u0007\u001b\u007f\r\n尾"), true},
        {"emoji", QStringLiteral("😀👍🏽👨‍👩‍👧"), true},
        {"amount in words", QStringLiteral("一百元"), false},
        {"number out of range", QStringLiteral("-1e999"), false},
    };
}

// A day that does not exist or a part no calendar has, for the year, month and day lists of
// a date range (first day 2004-2-1, last day 2005-2-28 otherwise).
Input impossibleDatePart(const QString &box, const QStringList &years, const QStringList &months)
{
    // `years` holds the two year boxes (Combo6 and Combo9 for the shared range) and `months` the
    // two month boxes, so any other box passed here is a day box and gets 30, which February never
    // has.
    if (years.contains(box))
        return {"year 0", QStringLiteral("0"), false};
    if (months.contains(box))
        return {"month 13", QStringLiteral("13"), false};
    return {"February 30", QStringLiteral("30"), false};
}

// How an action prepares the screen before the bad text goes into the box under test, and what is
// checked after the button is pressed.
enum class Kind {
    Add, // fresh valid values in the other boxes
    ChosenRow, // the first row of the grid clicked, its values in the other boxes
    Plain, // the valid values in the other boxes
    Query, // the valid values, a mode and a connector; an accepted query hands over
    Print, // the valid values and every condition ticked; the report is shown
};

// What a query screen says of an operator it does not understand, naming it (cut short).
QString operatorRefused(const QString &shown, const QString &offered)
{
    // Blanks around the operator are dropped and anything longer than 20 characters is cut, so the
    // 10000-character input appears as its first 20 characters plus an ellipsis.
    QString op = shown.trimmed();
    if (op.size() > 20)
        op = op.left(20) + QStringLiteral("…");
    return QStringLiteral("不能使用运算符“%1”，请使用%2！").arg(op, offered);
}

// One button of a screen and the message it gives for bad text in each box; an empty expected
// message means no particular prompt is required.
struct Action
{
    QString button;
    Kind kind;
    QStringList required; // a blank text in one of these gives `blankMessage`
    QString blankMessage;
    QHash<QString, QString> refusals; // box -> what the screen says whatever is typed there ("" = depends)
    QString otherwise; // what the screen says to anything else typed ("" = nothing in particular)
    QStringList operators = {}; // operator boxes: anything but blanks is refused, naming it
    QString offered = {}; // the operators the screen understands, as its refusal names them

    // The rules are checked in order: a blank required box wins over everything, then operator
    // boxes, then per-box refusals, then `otherwise`. For example, "blanks only" in a required box
    // expects `blankMessage`; in an operator box it expects nothing, so the query must hand over.
    QString expected(const QString &box, const QString &shown) const
    {
        if (required.contains(box) && shown.trimmed().isEmpty())
            return blankMessage;
        if (operators.contains(box))
            return shown.trimmed().isEmpty() ? QString() : operatorRefused(shown, offered);
        return refusals.contains(box) ? refusals.value(box) : otherwise;
    }
};

// Everything the test needs to drive one screen; `dateOptions` and `conditionOptions` are pressed
// after the bad text, depending on whether the box under test belongs to the date range.
struct ScreenSpec
{
    QString name;
    std::function<QDialog *()> make;
    QList<QPair<QString, QString>> boxes; // every input box with a valid text ("%1": number of the input)
    QList<Action> actions;
    QStringList ticks; // check boxes ticked on opening
    QStringList conditionOptions; // chosen for a box outside the date range
    QStringList dateOptions; // chosen for a box of the date range
    QStringList dateBoxes; // field, first year, month, day, last year, month, day
    bool freshPerInput = false; // the login counts failures for the life of its window
    bool storesTrimmed = false; // account names and passwords are stored trimmed

    // Positions 1 and 4 of `dateBoxes` are the first and last year, and 2 and 5 the months;
    // `value` gives an empty name when the screen has no range.
    QStringList years() const { return {dateBoxes.value(1), dateBoxes.value(4)}; }
    QStringList months() const { return {dateBoxes.value(2), dateBoxes.value(5)}; }
};

// A factory that builds the screen fresh on each call, so every reopening starts from an untouched
// dialog.
template<typename T>
std::function<QDialog *()> make()
{
    return [] { return new T; };
}

// A query screen, as an administrator opens it.
template<typename T>
std::function<QDialog *()> query()
{
    return [] { return new T(1); };
}

// A modification screen over every row of `table`, as an administrator opens it.
template<typename T>
std::function<QDialog *()> modification(const QString &table)
{
    // The table name is copied into the lambda, so the factory outlives the caller's string.
    return [table] { return new T(Statement(QStringLiteral("select * from %1").arg(table)), 1); };
}

// What the change-password screen keeps for the login; a fresh one as after a new login.
Frm_UpdatePass::LoginState s_passwordChange;

const QString FieldUnknown = QStringLiteral("查询类别不存在，请重新选择！");
const QString InvalidDate = QStringLiteral("请输入有效的日期！");
const QString Added = QStringLiteral("添加成功!");
// The prompt expected when a server database rejects a NUL character; `act` accepts it in place of
// the screen's own message.
const QString FailedOnServer = QStringLiteral("数据库操作失败：") + db::NulRefused;

// An entry screen: "增加" stores fresh rows, "删除" asks about the clicked row (answered No)
// while the boxes of its duplicate key (`identity`) still say what it holds; typed over, they
// name the row the delete looks for, if any.
QList<Action> entryActions(const QStringList &required, const QString &addBlank, const QString &deleteBlank,
                           const QStringList &identity)
{
    // The delete is expected to ask its question for bad text in any box except the identity
    // boxes; there the empty refusal means nothing in particular is checked, because a typed-over
    // key may name no row.
    Action remove{"Command2", Kind::ChosenRow, required, deleteBlank, {}, DeleteQuestion.text};
    for (const QString &box : identity)
        remove.refusals.insert(box, QString());
    // "增加" expects the added message for any non-blank text, since every box except the one under
    // test holds a fresh valid value.
    return {{"Command1", Kind::Add, required, addBlank, {}, Added}, remove};
}

// A modification screen: "修改" rewrites the clicked row (answered Yes). Its key box (Text1) is
// never written: typed over the clicked row's key, the clerk is told so instead.
QList<Action> modifyActions(const QStringList &required, const QString &blank)
{
    // The modify question is expected for bad text in any box but Text1, whose outcome depends on
    // whether the typed key still matches the clicked row.
    Action modify{"Command1", Kind::ChosenRow, required, blank, {}, ModifyQuestion.text};
    modify.refusals.insert(QStringLiteral("Text1"), QString());
    return {modify};
}

// A query screen's "查询": a field box must name a field, an operator box hold one the screen
// understands; the date range must be one.
Action queryAction(const QStringList &fieldBoxes, const QStringList &dateBoxes,
                   const QString &offered = QStringLiteral("“=”或“like”"))
{
    // Combo2 and Combo4 are the operator boxes on every query screen; the field boxes expect the
    // unknown-field message.
    Action action{"Command1", Kind::Query, {}, {}, {}, {}, {"Combo2", "Combo4"}, offered};
    for (const QString &box : fieldBoxes)
        action.refusals.insert(box, FieldUnknown);
    if (!dateBoxes.isEmpty()) {
        action.refusals.insert(dateBoxes.at(0), FieldUnknown);
        for (const QString &box : dateBoxes.mid(1))
            action.refusals.insert(box, InvalidDate);
        // This insert replaces the invalid-date message just given to the last-year box, because
        // QHash::insert overwrites.
        action.refusals.insert(dateBoxes.at(4), QStringLiteral("请正确选择年份！")); // before the first year
    }
    return action;
}

// The shared date range, from 2004-2-1 to 2005-2-28, in field, year, month and day boxes; Combo5's
// field name is filled in by `withRange`.
const QList<QPair<QString, QString>> RangeBoxes{{"Combo5", ""},  {"Combo6", "2004"}, {"Combo7", "2"},  {"Combo8", "1"},
                                                {"Combo9", "2005"}, {"Combo10", "2"}, {"Combo11", "28"}};
const QStringList RangeNames{"Combo5", "Combo6", "Combo7", "Combo8", "Combo9", "Combo10", "Combo11"};

// `boxes` is taken by value, so the caller's list is extended into a new list, with Combo5 given
// the screen's own date field.
QList<QPair<QString, QString>> withRange(QList<QPair<QString, QString>> boxes, const QString &dateField)
{
    for (const auto &box : RangeBoxes)
        boxes.append({box.first, box.first == "Combo5" ? dateField : box.second});
    return boxes;
}

const QList<ScreenSpec> &screens()
{
    // Built once, on the first call; later calls and the data function share the same specs.
    static const QList<ScreenSpec> all = [] {
        QList<ScreenSpec> list;
        const QString accountsBlank = QStringLiteral("请填写完整所有资料！");
        const QString passwordsDiffer = QStringLiteral("两次输入的密码不同！");

        // --- start and accounts -------------------------------------------------------
        list.append({"Frm_CreateAdmin", make<Frm_CreateAdmin>(),
                     {{"Text1", "新管理员%1"}, {"Text2", "secret"}, {"Text3", "secret"}},
                     {{"Command1", Kind::Plain, {"Text1", "Text2", "Text3"}, accountsBlank,
                       {{"Text2", passwordsDiffer}, {"Text3", passwordsDiffer}}, "管理员账户已创建，请登录！"}}});
        // `storesTrimmed` and `freshPerInput` follow the other members in the aggregate
        // initialiser, so they are set on the spec just appended.
        list.last().storesTrimmed = true;
        list.append({"Frm_Login", make<Frm_Login>(),
                     {{"Text1", "clerk"}, {"Text2", "pw1"}, {"Combo1", "用户"}},
                     {{"Command1", Kind::Plain, {"Text1"}, "没有输入用户名,请输入!",
                       {{"Text1", "没有这个用户,请重新输入用户名!"},
                        {"Text2", "密码不正确,请重新输入!"},
                        {"Combo1", "身份不正确,请重新选择!"}},
                       {}}}});
        list.last().freshPerInput = true;
        list.append({"Frm_AddUser", make<Frm_AddUser>(),
                     {{"Text1", "新用户%1"}, {"Text2", "secret"}, {"Text3", "secret"}, {"Combo1", "用户"}},
                     {{"Command1", Kind::Plain, {"Text1", "Text2", "Text3", "Combo1"}, accountsBlank,
                       {{"Text2", passwordsDiffer}, {"Text3", passwordsDiffer}}, "注册成功！"}}});
        list.last().storesTrimmed = true;
        const QString notRepeated = QStringLiteral("两次输入的密码不一致，请重输！");
        // The change-password screen keeps its login state in the shared `s_passwordChange`, which
        // the test resets before each input.
        list.append({"Frm_UpdatePass", [] { return new Frm_UpdatePass(s_passwordChange); },
                     {{"Combo1", "clerk"}, {"Text2", "pw1"}, {"Text3", "newpw"}, {"Text4", "newpw"}},
                     {{"Command1", Kind::Plain, {}, {},
                       {{"Combo1", "用户名不存在，请核实后输入！"},
                        {"Text2", "你输入的旧密码不正确，请重输！"},
                        {"Text3", notRepeated},
                        {"Text4", notRepeated}},
                       {}}}});

        // --- classes ------------------------------------------------------------------
        const QList<QPair<QString, QString>> classBoxes{
            {"Text1", "2099"}, {"Text2", "新专业%1"}, {"Text3", "30"}, {"Text4", "赵老师"}, {"Text5", "新班"}};
        const QStringList classRequired{"Text1", "Text2", "Text3", "Text4"};
        list.append({"Frm_AddClass", make<Frm_AddClass>(), classBoxes,
                     entryActions(classRequired, "班级资料不能为空,请填写完整！", "请填写要删除班级的资料！",
                                  {"Text1", "Text2"})});
        list.append({"Frm_FindClass", query<Frm_FindClass>(),
                     {{"Combo1", "年级"}, {"Combo2", "="}, {"Text1", "2004"}, {"Combo3", "专业"}, {"Combo4", "="},
                      {"Text2", "计算机"}},
                     {queryAction({"Combo1", "Combo3"}, {})}, {}, {"Option1"}});
        list.append({"Frm_UpdateClass", modification<Frm_UpdateClass>(schema::Classes), classBoxes,
                     modifyActions(classRequired, "请填写要修改班级资料的内容！")});

        // --- student archive ----------------------------------------------------------
        const QList<QPair<QString, QString>> archiveBoxes{
            {"Text1", "T%1"},     {"Text2", "新生"},    {"Text3", "2099"}, {"Text4", "会计"},
            {"Combo2", "女"},     {"Text7", "汉"},      {"Text8", "上海"}, {"Combo1", "党员"},
            {"Text9", "上海市"}, {"Text10", "200000"}, {"Text11", "021-5555"}, {"Text12", "备注"}};
        // Text13 is the remark box of the modification screen.
        QList<QPair<QString, QString>> archiveUpdateBoxes = archiveBoxes;
        // Only the last pair, the remark box, is renamed; all other boxes match the entry screen.
        archiveUpdateBoxes.last().first = "Text13";
        const QStringList archiveRequired{"Text1", "Text2", "Text3", "Text4",  "Combo2", "Text7",
                                          "Text8", "Combo1", "Text9", "Text10", "Text11"};
        list.append({"Frm_AddDangA", make<Frm_AddDangA>(), archiveBoxes,
                     entryActions(archiveRequired, "学生档案资料不能为空,请填写！", "请填写要删除学生档案的资料！",
                                  {"Text1", "Text2"})});
        list.append({"Frm_FindDangA", query<Frm_FindDangA>(),
                     withRange({{"Combo1", "学号"}, {"Combo2", "="}, {"Text1", "S001"}, {"Combo3", "姓名"},
                                {"Combo4", "="}, {"Text2", "张三"}},
                               "出生年月"),
                     {queryAction({"Combo1", "Combo3"}, RangeNames)}, {}, {"Option1", "Option2"}, {"Option4"},
                     RangeNames});
        list.append({"Frm_UpdateDangA", modification<Frm_UpdateDangA>(schema::Archive), archiveUpdateBoxes,
                     modifyActions({"Text1", "Text2", "Combo2"}, "请填写要修改学生档案资料的内容！")});

        // --- courses ------------------------------------------------------------------
        const QList<QPair<QString, QString>> courseBoxes{
            {"Text1", "新专业%1"}, {"Text2", "2099"}, {"Text4", "新课"},  {"Text5", "新教材"}, {"Text6", "钱老师"},
            {"Text7", "32"},        {"Text8", "202"},  {"Combo1", "选修"}, {"Combo2", "查考"}};
        // Every course box is required, so a blank text in any of them expects the blank message.
        QStringList courseRequired;
        for (const auto &box : courseBoxes)
            courseRequired << box.first;
        list.append({"Frm_SheZGrean", make<Frm_SheZGrean>(), courseBoxes,
                     entryActions(courseRequired, "基本课程设置资料不能为空,请填写完整！",
                                  "请填写要删除基本课程设置的资料！", {"Text1", "Text2", "Text4"})});
        list.append({"Frm_FindGrean", query<Frm_FindGrean>(),
                     withRange({{"Combo1", "专业"}, {"Combo2", "="}, {"Text1", "计算机"}, {"Combo3", "年级"},
                                {"Combo4", "="}, {"Text2", "2004"}},
                               "学期"),
                     {queryAction({"Combo1", "Combo3"}, RangeNames)}, {}, {"Option3", "Option1"}, {"Option4"},
                     RangeNames});
        list.append({"Frm_UpdateGrean", modification<Frm_UpdateGrean>(schema::Courses), courseBoxes,
                     modifyActions(courseRequired, "请填写要修改课程资料的内容！")});

        // --- grades and violations ----------------------------------------------------
        const QList<QPair<QString, QString>> gradeBoxes{
            {"Text1", "T%1"}, {"Text2", "新生"}, {"Text3", "2099"},   {"Text4", "会计"},
            {"Text6", "物理"}, {"Text7", "303"}, {"Combo2", "必修"}, {"Text8", "75"}};
        QStringList gradeRequired;
        for (const auto &box : gradeBoxes)
            gradeRequired << box.first;
        list.append({"Frm_AddChengJ", make<Frm_AddChengJ>(), gradeBoxes,
                     entryActions(gradeRequired, "成绩资料不能为空,请填写！", "请填写要删除成绩的资料！", {"Text1"})});
        list.append({"Frm_FindChengJ", query<Frm_FindChengJ>(),
                     withRange({{"Combo1", "学号"}, {"Combo2", "="}, {"Text1", "S001"}, {"Combo3", "科目分数"},
                                {"Combo4", "="}, {"Text2", "90"}},
                               "考试时间"),
                     {queryAction({"Combo1", "Combo3"}, RangeNames, QStringLiteral("“=”"))}, {},
                     {"Option3", "Option1"}, {"Option4"}, RangeNames});
        list.append({"Frm_StruWeiG", make<Frm_StruWeiG>(),
                     {{"Text1", "T%1"}, {"Text2", "新生"}, {"Text3", "2099"}, {"Text4", "会计"}, {"Text6", "物理"},
                      {"Text7", "303"}, {"Text8", "夹带"}, {"Text9", "备注"}},
                     entryActions({"Text1", "Text2", "Text3", "Text4", "Text6", "Text7"}, "学生考试违规资料不能为空,请填写！",
                                  "请填写要删除成绩的资料！", {"Text1"})});
        list.append({"Frm_UpdateChengJ", modification<Frm_UpdateChengJ>(schema::Grades), gradeBoxes,
                     modifyActions(gradeRequired, "请填写完整要修改成绩资料的内容！")});

        // --- fees ---------------------------------------------------------------------
        const QList<QPair<QString, QString>> feeBoxes{{"Text1", "2099"}, {"Text2", "T%1"},   {"Text3", "新生"},
                                                      {"Text4", "会计"}, {"Text7", "6000"}, {"Text8", "6000"},
                                                      {"Text9", "0"}};
        QStringList feeRequired;
        for (const auto &box : feeBoxes)
            feeRequired << box.first;
        list.append({"Frm_AddStruJF", make<Frm_AddStruJF>(), feeBoxes,
                     entryActions(feeRequired, "交费资料不能为空,请填写完整！", "请填写要删除学生交费的资料！",
                                  {"Text1", "Text2"})});
        list.append({"Frm_FindStruJF", query<Frm_FindStruJF>(),
                     {{"Combo1", "学号"}, {"Combo2", "="}, {"Text1", "S001"}, {"Combo3", "实际交费"}, {"Combo4", "="},
                      {"Text4", "4000"}},
                     {queryAction({"Combo1", "Combo3"}, {})}, {}, {"Option5"}});
        list.append({"Frm_UpdateStruJF", modification<Frm_UpdateStruJF>(schema::Fees), feeBoxes,
                     modifyActions(feeRequired, "请填写要修改学生档案资料的内容！")});

        // --- statistics ---------------------------------------------------------------
        const Action print{"Command1", Kind::Print, {}, {}, {}, {}};
        list.append({"Frm_CountClass", make<Frm_CountClass>(),
                     {{"Text1", "2004"}, {"Text2", "计算机"}, {"Text3", "45"}, {"Text4", "王老师"}}, {print},
                     {"Check1", "Check2", "Check3", "Check4"}});
        list.append({"Frm_CountDangA", make<Frm_CountDangA>(), {{"Text1", "S001"}, {"Text2", "张三"}, {"Text3", "计算机"}},
                     {print}, {"Check1", "Check2", "Check3", "Check4"}});
        list.append({"Frm_CountGrean", make<Frm_CountGrean>(),
                     {{"Text1", "计算机"}, {"Combo1", "必修"}, {"Text3", "数据结构"}}, {print},
                     {"Check1", "Check2", "Check4"}});
        list.append({"Frm_CountChengJ", make<Frm_CountChengJ>(),
                     {{"Text1", "S001"}, {"Text2", "张三"}, {"Text3", "数学"}}, {print},
                     {"Check1", "Check2", "Check3", "Check4"}});
        list.append({"Frm_CountJiaoF", make<Frm_CountJiaoF>(),
                     {{"Text1", "S001"}, {"Text2", "张三"}, {"Text3", "4000"}, {"Text4", "1000"}}, {print},
                     {"Check1", "Check2", "Check3", "Check4"}});
        list.append({"Frm_QianFeiMD", make<Frm_QianFeiMD>(), {{"Text1", "2004"}, {"Text2", "计算机"}}, {print}, {"Check1"}});
        return list;
    }();
    return all;
}

// Every test row names a screen taken from `screens()`, so the search finds it; otherwise `qFatal`
// ends the run.
const ScreenSpec &specNamed(const QString &name)
{
    for (const ScreenSpec &spec : screens()) {
        if (spec.name == name)
            return spec;
    }
    qFatal("no screen %s", qPrintable(name));
}

// Date fields are skipped when stored texts are checked.
const QSet<QString> DateFields{"出生年月", "入学时间", "学期", "考试时间", "日期"};

// A few full rows in every table; what was stored, by table, to find again afterwards.
struct Seeds
{
    QHash<QString, QList<qint64>> ids;
    QSet<QString> texts;
};

Seeds seedTables(TestDb &db)
{
    Seeds seeds;
    // Records both the id `db.insert` returns and every value's text, so every seeded row and
    // value is known before any screen runs.
    const auto add = [&](const QString &table, const db::FieldValues &values) {
        seeds.ids[table] << db.insert(table, values);
        for (const auto &value : values)
            seeds.texts << value.second.toString();
    };
    // Passwords in clear, as an older file keeps them: checking one costs nothing.
    add(schema::Users, {{"用户名", "admin"}, {"密码", "adminpw"}, {"身份", "管理员"}});
    add(schema::Users, {{"用户名", "clerk"}, {"密码", "pw1"}, {"身份", "用户"}});
    const QList<QStringList> classes{{"2004", "计算机", "45", "王老师", "优秀"},
                                     {"2005", "会计", "38", "李老师", " "},
                                     {"2006", "英语", "40", "张老师", "新"}};
    for (const QStringList &c : classes)
        add(schema::Classes, {{"年级", c[0]}, {"专业", c[1]}, {"人数", c[2]}, {"辅导员", c[3]}, {"备注", c[4]}});
    const QList<QStringList> students{{"S001", "张三", "2004", "计算机", "男", "1985-03-01"},
                                      {"S002", "李四", "2005", "会计", "女", "1986-04-02"},
                                      {"S003", "王五", "2006", "英语", "男", "1987-05-03"}};
    for (const QStringList &s : students) {
        add(schema::Archive, {{"学号", s[0]},      {"姓名", s[1]},        {"年级", s[2]},         {"专业", s[3]},
                              {"性别", s[4]},      {"出生年月", s[5]},    {"民族", "汉"},         {"籍贯", "北京"},
                              {"政治面貌", "团员"}, {"家庭地址", "北京市"}, {"邮政编码", "100000"}, {"联系电话", "010-1234"},
                              {"入学时间", "2004-09-01"}, {"备注", " "}});
        add(schema::Fees, {{"年级", s[2]},           {"学号", s[0]},           {"姓名", s[1]},
                           {"专业", s[3]},           {"学期", "2004-09-01"},   {"日期", "2004-09-05"},
                           {"本学期应交费用", "5000"}, {"实际交费", "4000"}, {"本次欠费", "1000"}});
    }
    // Three grade rows; the third carries a violation type and no score, giving the violation
    // screen a row to work on.
    add(schema::Grades, {{"学号", "S001"},       {"姓名", "张三"},         {"年级", "2004"},   {"专业", "计算机"},
                         {"学期", "2004-09-01"}, {"考试时间", "2005-01-10"}, {"考试科目", "数学"}, {"考试地点", "101"},
                         {"课程性质", "必修"},   {"科目分数", "90"},         {"备注", " "}});
    add(schema::Grades, {{"学号", "S002"},       {"姓名", "李四"},         {"年级", "2005"},   {"专业", "会计"},
                         {"学期", "2005-09-01"}, {"考试时间", "2006-01-10"}, {"考试科目", "英语"}, {"考试地点", "102"},
                         {"课程性质", "选修"},   {"科目分数", "优"},         {"备注", " "}});
    add(schema::Grades, {{"学号", "S003"},       {"姓名", "王五"},         {"年级", "2006"}, {"专业", "英语"},
                         {"学期", "2006-09-01"}, {"考试时间", "2007-01-10"}, {"考试科目", "语文"}, {"考试地点", "103"},
                         {"违纪类型", "作弊"},   {"备注", "当场发现"}});
    const QList<QStringList> courses{{"计算机", "2004", "数据结构", "必修"}, {"会计", "2005", "会计学", "选修"},
                                     {"英语", "2006", "听力", "自开"}};
    for (const QStringList &c : courses)
        add(schema::Courses, {{"专业", c[0]}, {"年级", c[1]}, {"学期", "2004-09-01"}, {"课程名称", c[2]},
                              {"教材", c[2] + "教程"}, {"任课老师", "王老师"}, {"课时", "64"}, {"上课地点", "101"},
                              {"课程性质", c[3]}, {"考试性质", "考试"}});
    return seeds;
}

// A stored text in a failure message: the first characters, control characters as codes.
QString readable(const QString &text)
{
    QString shown;
    for (const QChar c : text.left(60))
        shown += c.isPrint() || c.isSurrogate() ? QString(c) : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return shown;
}

// Counts (screen, box, input) combinations that passed every check, across all test rows.
int s_tried = 0;

} // namespace

// Runs one data row per screen and box; `act` and `checkDatabase` report failures through QVERIFY,
// so callers check `QTest::currentTestFailed` after each.
class TestBadInput : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cleanupTestCase();

    void everyBoxTakesBadInput_data();
    void everyBoxTakesBadInput();

private:
    void openScreen(const ScreenSpec &spec);
    void enter(QWidget *box, const QString &text, bool pasted);
    void act(const ScreenSpec &spec, const Action &action, const QString &box, const Input &input, int number);
    void openHandedOver(const QString &shown);
    void checkDatabase(TestDb &db, const Seeds &seeds);

    // The screen now under test; replacing or resetting it destroys the previous dialog.
    std::unique_ptr<QDialog> m_screen;
    // Point at the prompter and viewer that live on the stack of `everyBoxTakesBadInput`, valid
    // only while that function runs.
    FakePrompter *m_prompter = nullptr;
    FakeViewer *m_viewer = nullptr;
    // Stored values found here pass `checkDatabase`, since the test typed them itself.
    QSet<QString> m_allowed; // every text the test typed, as its box showed it
};

// Each data row starts from a fresh login state and an empty set of typed texts, so texts typed
// for another box cannot excuse a stored value.
void TestBadInput::init()
{
    s_passwordChange = {};
    m_allowed.clear();
}

void TestBadInput::cleanup()
{
    // The screen goes first, then the browse screen and the report recordsets, so the next row
    // opens screens on a fresh database.
    m_screen.reset();
    users::discardBrowseScreen();
    reports::DataEnvironment &main = reports::Dat_Main();
    for (reports::CommandRecordset *rs :
         {&main.rsDat_Class, &main.rsDat_Strudent, &main.rsDat_Grean, &main.rsDat_JiaoF, &main.rsDat_ChengJ})
        rs->close();
    // Delivers pending deleteLater calls now, so deferred widgets do not outlive this row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestBadInput::cleanupTestCase()
{
    qInfo("bad input: %d (screen, box, input) combinations tried", s_tried);
}

void TestBadInput::everyBoxTakesBadInput_data()
{
    // Gives one row per screen and box, such as "Frm_Login Text2".
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("box");
    for (const ScreenSpec &spec : screens()) {
        for (const auto &box : spec.boxes)
            QTest::addRow("%s %s", qPrintable(spec.name), qPrintable(box.first)) << spec.name << box.first;
    }
}

void TestBadInput::openScreen(const ScreenSpec &spec)
{
    // Replaces any earlier dialog, then ticks each listed check box that is still unticked;
    // pressing an already ticked box would untick it.
    m_screen.reset(spec.make());
    showActive(*m_screen);
    for (const QString &tick : spec.ticks) {
        if (!control<QCheckBox>(m_screen.get(), tick)->isChecked())
            press(m_screen.get(), tick);
    }
}

void TestBadInput::enter(QWidget *box, const QString &text, bool pasted)
{
    // Pasted texts hold characters that no key produces.
    if (pasted)
        paste(box, text);
    else
        type(box, text);
}

// Shows the modification screen a query handed over to, so that its statement runs.
void TestBadInput::openHandedOver(const QString &shown)
{
    // A query that accepted its input hands over a factory for the modification screen; with none,
    // the QVERIFY2 fails and returns.
    auto *query = qobject_cast<ui::Screen *>(m_screen.get());
    const ui::Screen::Factory next = query->takeNext();
    QVERIFY2(next, "the query screen closed without handing over");
    std::unique_ptr<QDialog> modification(next());
    // Typed values travel bound, never in the statement's text.
    const Statement handedOver = gridOf(modification.get())->recordSource();
    // Only texts of at least three characters are searched for in the SQL, so short values such as
    // "=" cannot match it by chance.
    if (shown.trimmed().size() >= 3)
        QVERIFY2(!handedOver.sql.contains(shown.trimmed()), qPrintable(describe(handedOver)));
    // Showing the screen runs its statement; the query screen is then shown again for the next
    // action.
    showActive(*modification);
    QCoreApplication::processEvents();
    modification->close();
    showActive(*m_screen);
}

void TestBadInput::act(const ScreenSpec &spec, const Action &action, const QString &box, const Input &input,
                       int number)
{
    // A query that handed over is hidden, and the login must start fresh for each input, so either
    // case opens a new screen.
    if (spec.freshPerInput || !m_screen->isVisible())
        openScreen(spec);
    QWidget *screen = m_screen.get();
    m_prompter->clear();
    const int reportsBefore = m_viewer->shown().size();

    // Clicking the first row fills the other boxes with its stored values, so nothing else is
    // typed.
    if (action.kind == Kind::ChosenRow) {
        clickRow(control<RecordGrid>(screen, "DataGrid1"), 0);
    } else {
        for (const auto &[name, valid] : spec.boxes) {
            if (name == box)
                continue;
            // The input's index replaces "%1", so each input adds a row with its own key, for
            // example "新用户3" for the fourth input.
            type(screen, name, valid.contains("%1") ? valid.arg(number) : valid);
            m_allowed << textOf(screen, name);
        }
    }
    // The box under test gets the bad text last, after every other box holds a valid value.
    enter(findControl(screen, box), input.text, input.pasted);
    const QString shown = textOf(screen, box);
    // Every later check assumes the box held exactly the bad text.
    QCOMPARE(shown, input.text); // the premise: the box holds exactly what was entered
    m_allowed << shown;
    // Screens that trim what they store may store either form, so both are allowed.
    if (spec.storesTrimmed)
        m_allowed << shown.trimmed();
    for (const QString &option : spec.dateBoxes.contains(box) ? spec.dateOptions : spec.conditionOptions)
        press(screen, option);

    press(screen, action.button);

    const QString context = QStringLiteral("%1 / %2 / %3 / %4: shown %5")
                                .arg(spec.name, box, input.name, action.button, m_prompter->texts().join(" | "));
    // A server's texts cannot hold NUL: the user is told why, and nothing is stored.
    const bool nulOnServer = TestDb::onServer() && input.text.contains(QChar(0));
    const auto fine = [&](const ui::Prompt &prompt) {
        return prompt.title != QStringLiteral("错误") || (nulOnServer && prompt.text == FailedOnServer);
    };
    for (const ui::Prompt &prompt : m_prompter->shown())
        QVERIFY2(fine(prompt), qPrintable(context));
    // When the server refused NUL, nothing was stored and the screen's own message is not
    // expected.
    const QString expected = action.expected(box, shown);
    if (nulOnServer && m_prompter->texts().contains(FailedOnServer))
        return;
    if (!expected.isEmpty())
        QVERIFY2(m_prompter->texts().contains(expected), qPrintable(context + " / expected " + expected));

    // A query hands over exactly when no refusal is expected; the handed-over screen may prompt
    // too, so prompts are checked again after it runs.
    if (action.kind == Kind::Query) {
        const bool handedOver = !m_screen->isVisible();
        QVERIFY2(handedOver == expected.isEmpty(), qPrintable(context));
        if (handedOver)
            openHandedOver(shown);
        for (const ui::Prompt &prompt : m_prompter->shown())
            QVERIFY2(fine(prompt), qPrintable(context));
    }
    // Each press of a statistics button must show exactly one more report.
    if (action.kind == Kind::Print)
        QVERIFY2(m_viewer->shown().size() == reportsBefore + 1, qPrintable(context));
}

void TestBadInput::everyBoxTakesBadInput()
{
    QFETCH(QString, screen);
    QFETCH(QString, box);
    const ScreenSpec &spec = specNamed(screen);

    // A new database per row, seeded so that every screen finds rows to click and records to find.
    TestDb db;
    const Seeds seeds = seedTables(db);
    FakePrompter prompter;
    // Deletes are answered No, so seeded rows stay; modifications are answered Yes, so typed
    // values are written and must then appear in `m_allowed`.
    prompter.answerAlways(DeleteQuestion.text, ui::Answer::No);
    prompter.answerAlways(ModifyQuestion.text, ui::Answer::Yes);
    FakeViewer viewer;
    m_prompter = &prompter;
    m_viewer = &viewer;

    QList<Input> inputs = commonInputs();
    // Only the year, month and day boxes of a range get the extra impossible date part; the field
    // box does not.
    if (spec.dateBoxes.mid(1).contains(box))
        inputs << impossibleDatePart(box, spec.years(), spec.months());

    openScreen(spec);
    for (int i = 0; i < inputs.size(); ++i) {
        // The change-password screen starts each input as after a new login.
        s_passwordChange = {}; // as after a new login
        for (const Action &action : spec.actions) {
            act(spec, action, box, inputs.at(i), i);
            // The first failure ends the row, leaving the failing screen and input in the message.
            if (QTest::currentTestFailed())
                return;
        }
        // The database is checked after every action of the input has run.
        checkDatabase(db, seeds);
        if (QTest::currentTestFailed())
            return;
        ++s_tried;
    }
    // The screen is destroyed while the prompter and viewer it used still exist.
    m_screen.reset();
}

// The six tables with their fields, a sound file, every seeded row, and no text that was
// neither seeded nor typed.
void TestBadInput::checkDatabase(TestDb &db, const Seeds &seeds)
{
    // `intact` checks that the file itself is sound before its tables are read.
    QVERIFY(db.intact());
    for (const schema::Table &table : schema::tables()) {
        // Each table must still have exactly the id column followed by its schema fields, in
        // order.
        QCOMPARE(db.columnsOf(table.name), QStringList{schema::IdField} + table.fields);

        // Every seeded id must still be found, since deletes are answered No.
        for (const qint64 id : seeds.ids.value(table.name)) {
            QVERIFY2(!db.rows(QStringLiteral("SELECT id FROM %1 WHERE id = ?").arg(table.name), {id}).isEmpty(),
                     qPrintable(QStringLiteral("%1 lost its row %2").arg(table.name).arg(id)));
        }
        for (const QStringList &row : db.rows(QStringLiteral("SELECT * FROM %1").arg(table.name))) {
            for (int i = 0; i < table.fields.size(); ++i) {
                const QString &field = table.fields.at(i);
                // Column 0 is the id, so field i is read from column i + 1.
                const QString value = row.value(i + 1);
                // Null values, date fields and single blanks are skipped.
                if (value == "<NULL>" || DateFields.contains(field) || value == " ")
                    continue;
                // Stored passwords may be a seeded clear text or a hash, so they are not compared
                // with typed text.
                if (field == "密码" && table.name == schema::Users) {
                    QVERIFY2(seeds.texts.contains(value) || password::isHash(value), qPrintable(readable(value)));
                    continue;
                }
                // Any other stored text must be a seeded value or a text the test typed, as its
                // box showed it.
                QVERIFY2(seeds.texts.contains(value) || m_allowed.contains(value),
                         qPrintable(QStringLiteral("%1.%2 holds \"%3\", which nobody typed")
                                        .arg(table.name, field, readable(value))));
            }
        }
    }
}

// Creates the application the dialogs need and runs every test slot.
QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
