/*
 * Qt Test cases for the class records feature: the read-only RecordGrid backed by PagedQueryModel,
 * the entry screen Frm_AddClass, the query screen Frm_FindClass and the modification screen
 * Frm_UpdateClass. Each test builds its own TestDb and, where messages matter, a FakePrompter
 * whose shown() list records prompts and whose script() supplies the answers to questions. Widgets
 * are driven by object name through the shared support helpers. Results are checked against the
 * stored rows, the prompts, the box texts and the grid rows. Most cases are data driven: a slot
 * named x_data adds rows, and x reads them back with QFETCH.
 */
#include "app/screens.h"
#include "classes/frm_addclass.h"
#include "classes/frm_findclass.h"
#include "classes/frm_updateclass.h"
#include "engine/schema.h"
#include "engine/sql.h"
#include "support/entrycases.h"
#include "support/fakeprompter.h"
#include "support/modifycases.h"
#include "support/screendriver.h"
#include "support/subjectscreens.h"
#include "support/testdb.h"
#include "ui/pagedquerymodel.h"
#include "ui/recordgrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using ui::Answer;

namespace {

// Table name used by every insert, count and statement in this file.
const QString Classes = QStringLiteral("班级表");
// The five visible columns in insertion (id) order, so stored-row comparisons do not depend on how
// a grid sorts and leave out the id.
const QString StoredColumns = QStringLiteral("select 年级, 专业, 人数, 辅导员, 备注 from 班级表 order by id");
// Prompt for a blank required box on the entry screen, shared by the add and required-field cases.
const QString NotFilled = QStringLiteral("班级资料不能为空,请填写完整！");

// Object names of the five line edits, in the column order of StoredColumns: grade, major, head
// count, counsellor, remark. modifyRewritesTheChosenClass compares box texts with a stored row in
// this order.
const QStringList Boxes{"Text1", "Text2", "Text3", "Text4", "Text5"};

void typeBoxes(QWidget *screen, const QStringList &texts)
{
    // Binds the shared helper to this screen's box names, so a list of texts is matched to the
    // boxes by position.
    typeInto(screen, Boxes, texts);
}

QStringList boxTexts(QWidget *screen)
{
    // Reads the five boxes in the same order as Boxes, so the result compares directly with
    // EmptyBoxes or a stored row.
    return boxTexts(screen, Boxes);
}

// Expected box texts on opening and after every successful write.
const QStringList EmptyBoxes{"", "", "", "", ""};

// Fills both condition rows (field, operator, value), chooses the connector ("AND", "OR"
// or none) and presses "查询".
void runQuery(QWidget *screen, const QStringList &row1, const QStringList &row2, const QString &connector)
{
    // Row r's field combo, operator combo and value line edit. rows[r][b] is matched by position,
    // so each row list must hold exactly three entries.
    const QList<QList<const char *>> boxes{{"Combo1", "Combo2", "Text1"}, {"Combo3", "Combo4", "Text2"}};
    const QList<QStringList> rows{row1, row2};
    for (int r = 0; r < 2; ++r) {
        for (int b = 0; b < 3; ++b)
            type(control<QWidget>(screen, boxes[r][b]), rows[r][b]);
    }
    // Any other connector, including "", clicks neither radio button, leaving both unchecked as
    // they are when the screen opens.
    if (connector == "AND")
        QTest::mouseClick(control<QRadioButton>(screen, "Option1"), Qt::LeftButton);
    if (connector == "OR")
        QTest::mouseClick(control<QRadioButton>(screen, "Option2"), Qt::LeftButton);
    // Command1 is the query button. The result is either a refusal prompt or a hand-over to the
    // modification screen.
    press(screen, "Command1");
}

} // namespace

// QtTestLib runs each private slot below as one test. A slot with a matching _data slot runs once
// for each row that slot adds.
class TestClasses : public QObject
{
    Q_OBJECT
private slots:
    // record grid
    void gridShowsItsSourceWithFieldCaptions();
    void gridFetchesLazilyAndReadsEveryRowOnce();
    void gridClickMovesCurrentRowThenSignals();

    void tabOrder_data();
    void tabOrder();

    // entry screen
    void entryStartsWithEveryClassAndDisabledButtons();
    void addStoresTheTypedValues_data();
    void addStoresTheTypedValues();
    void addRefusesAnExistingClass_data();
    void addRefusesAnExistingClass();
    void requiredFields_data();
    void requiredFields();
    void buttonStates_data();
    void buttonStates();
    void clickCopiesTheRowIntoTheBoxes();
    void deleteActsOnTheChosenRow_data();
    void deleteActsOnTheChosenRow();
    void databaseErrorIsReportedAndTheScreenStays();
    void rowGoneBeforeTheWriteIsReported_data();
    void rowGoneBeforeTheWriteIsReported();
    void writesWhileTheGridIsPartlyFetched();

    // query screen
    void queryStartsEmptyWithItsLists();
    void queryStatements_data();
    void queryStatements();
    void queryRefusals_data();
    void queryRefusals();
    void queryHandsOverAndTheRowsMatch_data();
    void queryHandsOverAndTheRowsMatch();
    void menuCommandsOpenTheScreens();

    // modification screen
    void modifyRewritesTheChosenClass_data();
    void modifyRewritesTheChosenClass();
    void modifyTouchesOnlyTheChosenClass_data();
    void modifyTouchesOnlyTheChosenClass();
    void modifyWritesNothing_data();
    void modifyWritesNothing();
    void backOpensAFreshQueryScreen();
    void unusableQueryIsReported();
};

// --- record grid -------------------------------------------------------------------------

void TestClasses::gridShowsItsSourceWithFieldCaptions()
{
    // A TestDb is created before any grid or screen, so each one reads the rows inserted by this
    // test.
    TestDb db;
    // A remark of one blank is what the entry screen stores for an empty remark (see
    // addStoresTheTypedValues).
    db.insertRow(Classes, {"2005", "会计", "38", "李老师", " "});
    db.insertRow(Classes, {"2004", "计算机", "45", "王老师", "优秀"});
    RecordGrid grid;
    // Widths apply to the first visible columns, because column 0 holds the hidden id. 1140 twips
    // / 15 = 76 px and 1650 / 15 = 110 px, which is what the checks below expect.
    grid.setColumnWidthsTwips({1140, 1650});
    grid.load(Statement("select * from 班级表 order by 年级, id"));

    // fieldNames() leaves out the hidden id, so the header of view column c is fieldNames()[c -
    // 1].
    QCOMPARE(grid.fieldNames(), QStringList({"年级", "专业", "人数", "辅导员", "备注"}));
    QVERIFY(grid.isColumnHidden(0));
    for (int column = 1; column <= 5; ++column) {
        QVERIFY(!grid.isColumnHidden(column));
        QCOMPARE(grid.model()->headerData(column, Qt::Horizontal).toString(), grid.fieldNames().at(column - 1));
    }
    QCOMPARE(grid.columnWidth(1), 76);
    QCOMPARE(grid.columnWidth(2), 110);
    // Ordering by grade puts 2004 before 2005, whatever the insert order. Each shown row is its
    // visible columns joined with '|', with the blank remark kept.
    QCOMPARE(shownRows(&grid), QStringList({"2004|计算机|45|王老师|优秀", "2005|会计|38|李老师| "}));
    // The grid is read-only twice over: no edit triggers on the view, and no editable flag on the
    // model items.
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable));

    // Setting the source reads nothing; refresh does.
    db.insertRow(Classes, {"2003", "数学", "30", "赵老师", " "});
    // The new source has a bound value, and assigning it leaves the two rows already shown in
    // place until refresh() runs it.
    grid.setRecordSource(Statement("select * from 班级表 where 年级 = ?", {"2003"}));
    QCOMPARE(grid.rowCount(), 2);
    grid.refresh();
    QCOMPARE(shownRows(&grid), QStringList({"2003|数学|30|赵老师| "}));
}

void TestClasses::gridFetchesLazilyAndReadsEveryRowOnce()
{
    TestDb db;
    // More rows than the model keeps, so pages are dropped and read again.
    const int total = PagedQueryModel::PageSize * (PagedQueryModel::MaxCachedPages + 8) + 17;
    {
        // One committed transaction around all the inserts, so the rows are in place before the
        // grid opens its cursor.
        db::Transaction transaction;
        for (int i = 0; i < total; ++i)
            db.insert(Classes, {{"年级", QString::number(100000 + i)}, {"专业", QStringLiteral("专业%1").arg(i)}});
        transaction.commit();
    }
    RecordGrid grid;
    grid.load(Statement("select * from 班级表 order by 年级, id"));
    auto *model = qobject_cast<PagedQueryModel *>(grid.model());
    QVERIFY(model);
    // load() reads only the first page, so more rows remain to fetch.
    QCOMPARE(model->rowCount(), PagedQueryModel::PageSize);
    QVERIFY(model->canFetchMore());
    {
        // A write rolled back under the open cursor; with a schema change in it, the engine
        // cuts the cursor off ("abort due to ROLLBACK") and the grid must go on from a new one.
        db::Transaction rolledBack;
        db.insert(Classes, {{"年级", "0"}});
        // The table creation is the schema change inside the transaction that is never committed.
        db::execute(Statement("create table 临时 (a TEXT)"));
    }

    // Scrolling through: every row once, in order.
    for (int row = 0; row < total; ++row) {
        // fetchMore() is called only when the row about to be read equals the loaded count, as a
        // view does while scrolling.
        if (row == model->rowCount())
            model->fetchMore();
        // Column 1 is the grade, because column 0 is the hidden id.
        QCOMPARE(model->index(row, 1).data().toString(), QString::number(100000 + row));
    }
    QVERIFY(!model->canFetchMore());
    QCOMPARE(model->rowCount(), total);
    // Back to rows long dropped from memory, and about.
    for (int row : {0, 1, total / 2, 255, 256, total - 1, 3})
        QCOMPARE(grid.record(row).value("专业").toString(), QStringLiteral("专业%1").arg(row));
    // Down again from the top: page after page is read again, each whole.
    for (int row = 0; row < total; ++row) {
        // record() takes a result row, and its values are looked up by field name rather than by
        // view column.
        const QSqlRecord record = grid.record(row);
        QVERIFY2(record.value("年级").toString() == QString::number(100000 + row)
                     && record.value("专业").toString() == QStringLiteral("专业%1").arg(row),
                 qPrintable(QStringLiteral("row %1").arg(row)));
    }
    QCOMPARE(grid.rowCount(), total);

    // Ctrl+End reaches the last row of the result, not of the first page.
    grid.refresh();
    showActive(grid);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid.currentRow(), total - 1);
    QCOMPARE(grid.currentText("年级"), QString::number(100000 + total - 1));

    // A dropped page that can no longer be read: the user is told once, nothing crashes.
    FakePrompter prompter;
    // With the table gone, any page that is no longer cached fails to load, and record() returns
    // an empty record.
    db::execute(Statement("drop table 班级表"));
    QVERIFY(grid.record(0).isEmpty());
    QVERIFY(grid.record(PagedQueryModel::PageSize).isEmpty());
    // QTRY_COMPARE waits for the prompt through the event loop. The wait and recount that follow
    // show that two failed reads still produce a single message.
    QTRY_COMPARE(prompter.shown().size(), 1);
    QVERIFY(prompter.last().text.startsWith("数据库操作失败："));
    QTest::qWait(20);
    QCOMPARE(prompter.shown().size(), 1);
}

void TestClasses::gridClickMovesCurrentRowThenSignals()
{
    TestDb db;
    db.insertRow(Classes, {"2004", "计算机", "45", "王老师", " "});
    // The id returned for the second row is the value clickedId() and currentId() must report
    // after it is clicked.
    const qint64 second = db.insertRow(Classes, {"2005", "会计", "38", "李老师", "备注"});
    RecordGrid grid;
    grid.resize(400, 200);
    grid.load(Statement("select * from 班级表 order by 年级, id"));
    showActive(grid);
    // Before any click, clickedId() is empty.
    QVERIFY(!grid.clickedId());

    std::optional<qint64> idAtSignal;
    // The lambda samples currentId() inside the signal. If rowClicked were emitted before the
    // current row moved, idAtSignal would hold the old row.
    connect(&grid, &RecordGrid::rowClicked, &grid, [&] { idAtSignal = grid.currentId(); });
    clickRow(&grid, 1);
    QCOMPARE(idAtSignal, std::optional<qint64>(second));
    QCOMPARE(grid.clickedId(), std::optional<qint64>(second));
    QCOMPARE(grid.currentText("备注"), QString("备注"));

    // The row marker chooses the row too.
    idAtSignal.reset();
    // The click lands 5 px below the top of the first section of the vertical header, which
    // chooses row 0.
    const QHeaderView *marker = grid.verticalHeader();
    QTest::mouseClick(marker->viewport(), Qt::LeftButton, {},
                      QPoint(marker->width() / 2, marker->sectionViewportPosition(0) + 5));
    QCOMPARE(grid.currentRow(), 0);
    QVERIFY(idAtSignal.has_value());
    QCOMPARE(grid.currentText("年级"), QString("2004"));

    // The keyboard moves the current row, not the clicked one; a refresh forgets the click.
    QTest::keyClick(&grid, Qt::Key_Down);
    // Arrow keys change only the current row; clickedId() still holds row 0's id, captured when
    // the header was clicked.
    QCOMPARE(grid.currentRow(), 1);
    QCOMPARE(grid.clickedId(), idAtSignal);
    grid.refresh();
    QVERIFY(!grid.clickedId());
}

// --- the three screens --------------------------------------------------------------------

void TestClasses::tabOrder_data()
{
    // Object name of the screen to build through makeScreen, then the expected named Tab stops,
    // starting from the first.
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("order");

    // The entry and modification screens share one layout of stops: the boxes, then the grid, then
    // the three buttons.
    const QStringList boxesGridButtons{"Text1", "Text2", "Text3", "Text4", "Text5",
                                       "DataGrid1", "Command1", "Command2", "Command3"};
    QTest::newRow("entry") << "Frm_AddClass" << boxesGridButtons;
    QTest::newRow("modification") << "Frm_UpdateClass" << boxesGridButtons;
    QTest::newRow("query") << "Frm_FindClass"
                           << QStringList{"Command1", "Command3", "Combo1", "Combo2", "Text1",
                                          "Combo3", "Combo4", "Text2", "Option1", "Option2"};
}

void TestClasses::tabOrder()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, order);
    TestDb db;
    const std::unique_ptr<QWidget> form = makeScreen(screen, Statement("select * from 班级表"));
    // makeScreen must have built the screen the name asked for.
    QCOMPARE(form->objectName(), screen);
    // Enabled, so that the disabled buttons of the entry screen take part too.
    for (QPushButton *button : form->findChildren<QPushButton *>())
        button->setEnabled(true);

    // Once round the focus chain from the first stop; the combo boxes' own line edits have no name.
    QWidget *first = control<QWidget>(form.get(), qPrintable(order.first()));
    // The walk follows nextInFocusChain() until it returns to the first stop. It keeps only named
    // widgets that take Tab focus and are not the form, so an extra or a missing named stop fails
    // the comparison.
    QStringList chain{first->objectName()};
    for (QWidget *widget = first->nextInFocusChain(); widget != first; widget = widget->nextInFocusChain()) {
        if (widget != form.get() && (widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty())
            chain << widget->objectName();
    }
    QCOMPARE(chain, order);
}

// --- entry screen ------------------------------------------------------------------------

void TestClasses::entryStartsWithEveryClassAndDisabledButtons()
{
    TestDb db;
    db.insertRow(Classes, {"2005", "会计", "38", "李老师", " "});
    db.insertRow(Classes, {"2004", "计算机", "45", "王老师", "优秀"});
    Frm_AddClass screen;
    QCOMPARE(screen.objectName(), QString("Frm_AddClass"));
    QCOMPARE(screen.windowTitle(), QString("增加班级"));
    // The screen sizes and geometries below are fixed values; a layout change must update them.
    QCOMPARE(screen.size(), QSize(618, 410));
    QCOMPARE(boxTexts(&screen), EmptyBoxes);
    QVERIFY(!control<QPushButton>(&screen, "Command1")->isEnabled());
    QVERIFY(!control<QPushButton>(&screen, "Command2")->isEnabled());
    QVERIFY(control<QPushButton>(&screen, "Command3")->isEnabled());
    // The entry grid lists every stored class, ordered by grade.
    QCOMPARE(shownRows(gridOf(&screen)), QStringList({"2004|计算机|45|王老师|优秀", "2005|会计|38|李老师| "}));
    QCOMPARE(gridOf(&screen)->columnWidth(5), 285);
    QCOMPARE(control<QLineEdit>(&screen, "Text5")->geometry(), QRect(48, 104, 553, 81));

    showActive(screen);
    // Command3 is the exit button, and it hides the screen.
    press(&screen, "Command3");
    QVERIFY(!screen.isVisible());
}

void TestClasses::addStoresTheTypedValues_data()
{
    // A grade and major already stored before typing (empty: none), the five typed texts, and the
    // row expected in the table afterwards.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("stored");

    // Only a fully empty remark becomes one blank; the next row shows that two blanks are stored
    // unchanged.
    QTest::newRow("empty remark is one blank") << QStringList()
        << QStringList{"2004", "计算机", "45", "王老师", ""} << QStringList{"2004", "计算机", "45", "王老师", " "};
    QTest::newRow("remark of two blanks kept") << QStringList()
        << QStringList{"2004", "计算机", "45", "王老师", "  "} << QStringList{"2004", "计算机", "45", "王老师", "  "};
    // Stored values are not trimmed; blanks around every field survive.
    QTest::newRow("blanks stored as typed") << QStringList()
        << QStringList{" 2004", "计算机 ", " 45 ", "王老师 ", " 备注"}
        << QStringList{" 2004", "计算机 ", " 45 ", "王老师 ", " 备注"};
    // Only grade and major together make a duplicate, so a new major in a known grade is added.
    QTest::newRow("same grade, other major") << QStringList{"2004", "会计"}
        << QStringList{"2004", "计算机", "45", "王老师", "x"} << QStringList{"2004", "计算机", "45", "王老师", "x"};
    // The stored blank is not trimmed away, so the test does not match it.
    QTest::newRow("stored with a blank is another grade") << QStringList{" 2004", "计算机"}
        << QStringList{"2004", "计算机", "45", "王老师", "x"} << QStringList{"2004", "计算机", "45", "王老师", "x"};
    // Quotes and SQL text are stored verbatim, and the row count check below shows the table is
    // still there.
    QTest::newRow("quotes as typed") << QStringList{"O'Neil", "x'"}
        << QStringList{"O'Neil", "it's", "4'5", "'; drop table 班级表; --", "\"'\""}
        << QStringList{"O'Neil", "it's", "4'5", "'; drop table 班级表; --", "\"'\""};
}

void TestClasses::addStoresTheTypedValues()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, stored);
    TestDb db;
    FakePrompter prompter;
    if (!existing.isEmpty())
        db.insertRow(Classes, {existing.at(0), existing.at(1), "1", "某", " "});
    Frm_AddClass screen;
    showActive(screen);
    typeBoxes(&screen, typed);
    press(&screen, "Command1");

    // Exactly one prompt, the success message, with the prompt's other fields left at their
    // defaults.
    QCOMPARE(prompter.shown(), QList<ui::Prompt>({{"添加成功!"}}));
    const QList<QStringList> rows = db.rows(StoredColumns);
    // StoredColumns orders by id, so the last row is always the one just added.
    QCOMPARE(rows.size(), existing.isEmpty() ? 1 : 2);
    QCOMPARE(rows.last(), stored);
    // The grid lists the new class; the boxes are empty and "增加" stays enabled.
    QVERIFY(shownRows(gridOf(&screen)).contains(stored.join('|')));
    QCOMPARE(boxTexts(&screen), EmptyBoxes);
    QVERIFY(control<QPushButton>(&screen, "Command1")->isEnabled());
    // Pressed again at once, the required-field test stops it.
    press(&screen, "Command1");
    QCOMPARE(prompter.last(), ui::Prompt{NotFilled});
    // The refused second press leaves the row count unchanged.
    QCOMPARE(db.count(Classes), rows.size());
}

void TestClasses::addRefusesAnExistingClass_data()
{
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("major");

    // The duplicate check trims what is typed, so " 2004 " and "  计算机" match the stored class.
    // Stored values are compared untrimmed, as addStoresTheTypedValues shows.
    QTest::newRow("same") << "2004" << "计算机";
    QTest::newRow("typed with blanks") << " 2004 " << "  计算机";
    QTest::newRow("with a quote") << "O'Neil" << "x'";
}

void TestClasses::addRefusesAnExistingClass()
{
    QFETCH(QString, grade);
    QFETCH(QString, major);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Classes, {"2004", "计算机", "45", "王老师", " "});
    db.insertRow(Classes, {"O'Neil", "x'", "45", "王老师", " "});
    Frm_AddClass screen;
    showActive(screen);
    // The shared helper types the five values, presses add and checks for the duplicate message
    // with no row written.
    checkAddition(&screen, prompter, db, {Boxes, StoredColumns, "该班级已经存在，请重新输入！"},
                  {grade, major, "50", "张老师", "新"}, true);
}

void TestClasses::requiredFields_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("blankBox");
    QTest::addColumn<QString>("message");

    // Boxes 1 to 4 are required for both buttons; the remark may stay blank. Each box yields one
    // row for add and one for delete.
    for (int box = 1; box <= 4; ++box) {
        QTest::addRow("增加, Text%d", box) << QByteArray("Command1") << box << NotFilled;
        QTest::addRow("删除, Text%d", box) << QByteArray("Command2") << box << QStringLiteral("请填写要删除班级的资料！");
    }
}

void TestClasses::requiredFields()
{
    QFETCH(QByteArray, button);
    QFETCH(int, blankBox);
    QFETCH(QString, message);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Classes, {"2004", "计算机", "45", "王老师", " "});
    Frm_AddClass screen;
    showActive(screen);
    // Delete stays disabled until a row is clicked, so the delete rows need a click first.
    if (button == "Command2")
        clickRow(gridOf(&screen), 0); // enables "删除"
    QStringList typed{"2004", "计算机", "45", "王老师", ""};
    // A box of two blanks counts as empty. blankBox is 1-based, so Text3 sets index 2.
    typed[blankBox - 1] = "  ";
    typeBoxes(&screen, typed);
    press(&screen, button.constData());

    QCOMPARE(prompter.shown(), QList<ui::Prompt>({{message}}));
    QCOMPARE(db.count(Classes), 1);
    // A refusal writes nothing and leaves every box as typed.
    QCOMPARE(boxTexts(&screen), typed);
}

void TestClasses::buttonStates_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("addEnabled");
    QTest::addColumn<bool>("deleteEnabled");

    // Steps run in order, and then the enabled states of add and delete are checked. Typing a
    // grade enables add; typing only a major does not.
    QTest::newRow("opened") << QStringList() << false << false;
    QTest::newRow("grade typed") << QStringList{"type grade"} << true << false;
    QTest::newRow("other box typed") << QStringList{"type major"} << false << false;
    QTest::newRow("row chosen") << QStringList{"click"} << false << true;
    QTest::newRow("row chosen, grade edited") << QStringList{"click", "type grade"} << true << true;
    // After a successful add, add stays enabled and delete stays disabled.
    QTest::newRow("after add") << QStringList{"type all", "add"} << true << false;
    // Once a row has been clicked, delete stays enabled after its question, whichever answer is
    // given.
    QTest::newRow("after delete, No") << QStringList{"click", "delete No"} << true << true;
    QTest::newRow("after delete, Yes") << QStringList{"click", "delete Yes"} << true << true;
}

void TestClasses::buttonStates()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, addEnabled);
    QFETCH(bool, deleteEnabled);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Classes, {"2004", "计算机", "45", "王老师", " "});
    Frm_AddClass screen;
    showActive(screen);
    for (const QString &step : steps) {
        if (step == "type grade")
            type(control<QLineEdit>(&screen, "Text1"), "2006");
        else if (step == "type major")
            type(control<QLineEdit>(&screen, "Text2"), "数学");
        else if (step == "type all")
            typeBoxes(&screen, {"2006", "数学", "30", "赵老师"});
        else if (step == "click")
            clickRow(gridOf(&screen), 0);
        else if (step == "add")
            press(&screen, "Command1");
        else if (step.startsWith("delete")) {
            // One scripted answer, consumed by the confirmation question that delete asks.
            prompter.script({step.endsWith("Yes") ? Answer::Yes : Answer::No});
            press(&screen, "Command2");
        }
    }
    QCOMPARE(control<QPushButton>(&screen, "Command1")->isEnabled(), addEnabled);
    QCOMPARE(control<QPushButton>(&screen, "Command2")->isEnabled(), deleteEnabled);
    // The exit button is enabled in every state.
    QVERIFY(control<QPushButton>(&screen, "Command3")->isEnabled());
}

void TestClasses::clickCopiesTheRowIntoTheBoxes()
{
    TestDb db;
    db.insertRow(Classes, {"2004", "计算机", "45", "王老师", " "});
    // A row written by another program, with no remark and no head count.
    db.insert(Classes, {{"年级", "2005"}, {"专业", "会计"}, {"辅导员", "李老师"}});
    Frm_AddClass screen;
    showActive(screen);
    clickRow(gridOf(&screen), 0);
    // A click copies the row into the boxes exactly, keeping the single-blank remark.
    QCOMPARE(boxTexts(&screen), QStringList({"2004", "计算机", "45", "王老师", " "}));
    clickRow(gridOf(&screen), 1);
    QCOMPARE(boxTexts(&screen), QStringList({"2005", "会计", "", "李老师", ""}));
}

void TestClasses::deleteActsOnTheChosenRow_data()
{
    QTest::addColumn<int>("clicked"); // -1: no click
    QTest::addColumn<QStringList>("typed"); // grade and major typed after the click; null: as copied
    QTest::addColumn<bool>("twin"); // a second class 2004 计算机 stored
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("remaining"); // majors, in stored order

    const QString question = QStringLiteral("您确定要删除吗？");
    const QString several = QStringLiteral("有多条记录符合条件，请先在表格中选择要操作的记录！");
    const QString notFound = QStringLiteral("没有找到要删除的记录！");
    const QStringList all{"计算机", "会计", "数学"};
    // Null strings mean keep what the click copied. The loop in the test checks isNull(), so ""
    // would instead type an empty box.
    const QStringList as{QString(), QString()};
    // Rows in grid order: 2004 计算机, 2004 会计, 2005 数学.
    QTest::newRow("second of one grade clicked") << 1 << as << false << Answer::Yes << QStringList{question}
                                                 << QStringList{"计算机", "数学"};
    QTest::newRow("first of one grade clicked") << 0 << as << false << Answer::Yes << QStringList{question}
                                                << QStringList{"会计", "数学"};
    QTest::newRow("answered No") << 1 << as << false << Answer::No << QStringList{question} << all;
    // Delete acts on the grade and major in the boxes, not on the clicked row: 2005 计算机 does not
    // exist, so nothing is deleted.
    QTest::newRow("grade changed after the click") << 0 << QStringList{"2005", QString()} << false << Answer::Yes
                                                   << QStringList{notFound} << all;
    // After the click, the typed major 会计 picks out the other 2004 class, and that class is the
    // one deleted.
    QTest::newRow("major changed to another class's") << 0 << QStringList{QString(), "会计"} << false << Answer::Yes
                                                      << QStringList{question} << QStringList{"计算机", "数学"};
    QTest::newRow("none clicked, grade and major of one class") << -1 << QStringList{"2004", "会计"} << false
                                                                << Answer::Yes << QStringList{question}
                                                                << QStringList{"计算机", "数学"};
    // Two stored classes match the typed grade and major, so the user is asked to choose one in
    // the grid and nothing is deleted.
    QTest::newRow("none clicked, a class and its twin") << -1 << QStringList{"2004", "计算机"} << true << Answer::Yes
                                                        << QStringList{several} << all + QStringList{"计算机"};
    // Typed values are trimmed for the lookup, so " 2005 " with " 数学" finds the single 2005 class.
    QTest::newRow("grade typed with blanks, one class") << -1 << QStringList{" 2005 ", " 数学"} << false << Answer::Yes
                                                        << QStringList{question} << QStringList{"计算机", "会计"};
    // The major must match as well: grade 2005 exists, but its only class is 数学.
    QTest::newRow("the grade's only class is another") << -1 << QStringList{"2005", "物理"} << false << Answer::Yes
                                                       << QStringList{notFound} << all;
    QTest::newRow("no class of the grade") << -1 << QStringList{"1999", "数学"} << false << Answer::Yes
                                           << QStringList{notFound} << all;
}

void TestClasses::deleteActsOnTheChosenRow()
{
    QFETCH(int, clicked);
    QFETCH(QStringList, typed);
    QFETCH(bool, twin);
    QFETCH(Answer, answer);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, remaining);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Classes, {"2004", "计算机", "45", "王老师", " "});
    db.insertRow(Classes, {"2004", "会计", "38", "李老师", " "});
    db.insertRow(Classes, {"2005", "数学", "30", "赵老师", " "});
    if (twin)
        db.insertRow(Classes, {"2004", "计算机", "46", "钱老师", " "});
    Frm_AddClass screen;
    showActive(screen);
    if (clicked >= 0) {
        clickRow(gridOf(&screen), clicked);
    } else {
        // "删除" is enabled by an earlier click; the list was shown afresh since, with no row chosen.
        clickRow(gridOf(&screen), 2);
        prompter.script({Answer::No});
        press(&screen, "Command2");
        prompter.clear();
        QVERIFY(!gridOf(&screen)->clickedId());
        // Head count and counsellor are filled so the required-field check passes; grade and major
        // are typed next.
        typeBoxes(&screen, {"", "", "1", "某人"});
    }
    for (int box = 0; box < 2; ++box) {
        if (!typed.at(box).isNull())
            type(control<QLineEdit>(&screen, Boxes.at(box)), typed.at(box));
    }
    // Snapshot of the boxes, which must be unchanged whenever the delete is refused.
    const QStringList before = boxTexts(&screen);
    prompter.script({answer});
    press(&screen, "Command2");

    QCOMPARE(prompter.texts(), prompts);
    if (prompts.first() == QStringLiteral("您确定要删除吗？")) {
        // The confirmation is checked whole: text, title, Yes/No buttons and no icon. Boxes are
        // emptied after it whatever the answer.
        QCOMPARE(prompter.last(), (ui::Prompt{prompts.first(), "提示", ui::Buttons::YesNo, ui::Icon::None, Answer::Yes}));
        QCOMPARE(boxTexts(&screen), EmptyBoxes);
    } else {
        // A refusal prompt carries only its text, with the other prompt fields at their defaults.
        QCOMPARE(prompter.last(), ui::Prompt{prompts.first()});
        QCOMPARE(boxTexts(&screen), before);
    }
    QStringList majors;
    for (const QStringList &row : db.rows(StoredColumns))
        majors << row.at(1);
    QCOMPARE(majors, remaining);
    // The grid row count must equal the number of remaining classes.
    QCOMPARE(gridOf(&screen)->rowCount(), remaining.size());
}

void TestClasses::rowGoneBeforeTheWriteIsReported_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<bool>("clicked"); // else the row is found by what is typed
    QTest::addColumn<QString>("message");
    // Message shown when a row identified by a click has disappeared by the time of the write.
    const QString elsewhere = QStringLiteral("该记录已被其他用户修改或删除，请重新查询。");
    QTest::newRow("delete") << false << true << elsewhere;
    QTest::newRow("modify") << true << true << elsewhere;
    QTest::newRow("modify, typed") << true << false << QStringLiteral("没有找到要修改的记录！");
}

void TestClasses::rowGoneBeforeTheWriteIsReported()
{
    QFETCH(bool, modify);
    QFETCH(bool, clicked);
    QFETCH(QString, message);
    // Another program deletes the row while the question is open.
    class DeletingPrompter : public FakePrompter
    {
    public:
        ui::Answer ask(const ui::Prompt &prompt) override
        {
            if (prompt.buttons == ui::Buttons::YesNo)
                db::execute(Statement("delete from 班级表"));
            return FakePrompter::ask(prompt);
        }
    };
    TestDb db;
    DeletingPrompter prompter;
    db.insertRow(Classes, {"2004", "计算机", "45", "王老师", " "});
    const std::unique_ptr<QDialog> screen =
        makeScreen(modify ? "Frm_UpdateClass" : "Frm_AddClass", Statement("select * from 班级表"));
    showActive(*screen);
    if (clicked)
        clickRow(gridOf(screen.get()), 0);
    else
        typeInto(screen.get(), {"Text1", "Text2", "Text3", "Text4"}, {"2004", "计算机", "45", "王老师"});
    prompter.script({Answer::Yes});
    // Modify is Command1 on its screen, and delete is Command2 on the entry screen.
    press(screen.get(), modify ? "Command1" : "Command2");

    // The question comes first, then the message. Which message appears depends on whether the row
    // was identified by a click or by the typed values.
    QCOMPARE(prompter.texts(), QStringList({modify ? "您确定要修改吗？" : "您确定要删除吗？", message}));
    // The count is zero after each case.
    QCOMPARE(db.count(Classes), 0);
}

void TestClasses::databaseErrorIsReportedAndTheScreenStays()
{
    TestDb db;
    FakePrompter prompter;
    Frm_AddClass screen;
    showActive(screen);
    // The table is dropped only after the screen has shown its grid, so the failure hits the add
    // itself.
    db::execute(Statement("drop table 班级表"));
    typeBoxes(&screen, {"2004", "计算机", "45", "王老师"});
    press(&screen, "Command1");

    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY(prompter.last().text.startsWith("数据库操作失败："));
    // Database failures use the title "错误" with a critical icon, and the boxes keep what was
    // typed, Text5 included, which was left empty.
    QCOMPARE(prompter.last().title, QString("错误"));
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);
    QVERIFY(screen.isVisible());
    QCOMPARE(boxTexts(&screen), QStringList({"2004", "计算机", "45", "王老师", ""}));
}

void TestClasses::writesWhileTheGridIsPartlyFetched()
{
    TestDb db;
    FakePrompter prompter;
    {
        db::Transaction transaction;
        // Fifty rows more than one page, so the grid leaves its cursor open on rows it has not
        // fetched.
        for (int i = 0; i < PagedQueryModel::PageSize + 50; ++i)
            db.insertRow(Classes, {QString::number(1000 + i), "专业", "1", "某", " "});
        transaction.commit();
    }
    Frm_AddClass screen;
    showActive(screen);
    // The grid's cursor is still open on the rest of the rows while the screen writes.
    QVERIFY(gridOf(&screen)->model()->canFetchMore({}));
    // "0999" sorts before "1000", so the new class becomes the first grid row.
    typeBoxes(&screen, {"0999", "新专业", "30", "某"});
    press(&screen, "Command1");
    QCOMPARE(prompter.texts(), QStringList({"添加成功!"}));
    // The new class is stored as well: 50 + 1 rows beyond one page.
    QCOMPARE(db.count(Classes), PagedQueryModel::PageSize + 51);
    QCOMPARE(shownRows(gridOf(&screen)).first(), QString("0999|新专业|30|某| "));

    // Deleting that new row through the grid must work while the cursor is still partly read, and
    // the grid count must then equal the stored count.
    clickRow(gridOf(&screen), 0);
    prompter.script({Answer::Yes});
    press(&screen, "Command2");
    QCOMPARE(prompter.texts().last(), QString("您确定要删除吗？"));
    QCOMPARE(db.count(Classes), PagedQueryModel::PageSize + 50);
    QCOMPARE(gridOf(&screen)->rowCount(), PagedQueryModel::PageSize + 50);
}

// --- query screen ------------------------------------------------------------------------

void TestClasses::queryStartsEmptyWithItsLists()
{
    // The screen is checked before it is shown, and it reads no database here.
    Frm_FindClass screen(1);
    QCOMPARE(screen.windowTitle(), QString("班级查询"));
    QCOMPARE(screen.size(), QSize(632, 382));
    const QStringList fields{"年级", "专业", "人数", "辅导员"};
    // The field combos (1 and 3) list four field names, and the operator combos (2 and 4) list
    // only "=". Every combo is editable and starts with no choice.
    for (const char *name : {"Combo1", "Combo2", "Combo3", "Combo4"}) {
        auto *combo = control<QComboBox>(&screen, name);
        QVERIFY(combo->isEditable());
        QCOMPARE(combo->currentText(), QString());
        QCOMPARE(combo->currentIndex(), -1);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, QByteArray(name).endsWith('1') || QByteArray(name).endsWith('3') ? fields : QStringList{"="});
        QCOMPARE(combo->font().pointSizeF(), 12.0);
    }
    QVERIFY(!control<QRadioButton>(&screen, "Option1")->isChecked());
    QVERIFY(!control<QRadioButton>(&screen, "Option2")->isChecked());
    QVERIFY(control<QRadioButton>(&screen, "Option1")->font().bold());
    // After activation, the query button holds the focus.
    showActive(screen);
    screen.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    QVERIFY(control<QPushButton>(&screen, "Command1")->hasFocus());
}

void TestClasses::queryStatements_data()
{
    QTest::addColumn<QStringList>("row1"); // field, operator, value
    QTest::addColumn<QStringList>("row2");
    QTest::addColumn<QString>("connector");
    // The statement handed over, with ? placeholders, and the values bound to them in order.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");

    const QStringList none{"", "", ""};
    const QString head = QStringLiteral("select * from 班级表 where ");
    // Each condition becomes "field operator ?" with its value bound, never spliced into the SQL
    // text.
    QTest::newRow("one condition") << QStringList{"年级", "=", "2004"} << none << "" << head + "年级 = ?"
                                   << QVariantList{"2004"};
    QTest::newRow("AND") << QStringList{"年级", "=", "2004"} << QStringList{"专业", "=", "计算机"} << "AND"
                         << head + "年级 = ? and 专业 = ?" << QVariantList{"2004", "计算机"};
    // like becomes instr(field, ?) <> 0, a case-sensitive substring test. That fragment ends in a
    // blank, which is visible when it stands alone.
    QTest::newRow("like, OR") << QStringList{"专业", "like", "计"} << QStringList{"人数", "=", "40"} << "OR"
                              << head + "instr(专业, ?) <> 0 or 人数 = ?" << QVariantList{"计", "40"};
    // With only row 2 filled, the chosen connector is ignored.
    QTest::newRow("only row 2") << none << QStringList{"辅导员", "=", "王老师"} << "AND" << head + "辅导员 = ?"
                                << QVariantList{"王老师"};
    QTest::newRow("row 2 empty, connector chosen") << QStringList{"人数", "=", "40"} << none << "OR"
                                                   << head + "人数 = ?" << QVariantList{"40"};
    // The operator text is used as typed: "年级" + " " + " = " + " " + "?" gives the double blanks.
    QTest::newRow("operator with blanks") << QStringList{"年级", " = ", "2004"} << none << "" << head + "年级  =  ?"
                                          << QVariantList{"2004"};
    // Values are trimmed before binding; operators and field names are not.
    QTest::newRow("value trimmed") << QStringList{"年级", "=", "  2004 "} << none << "" << head + "年级 = ?"
                                   << QVariantList{"2004"};
    // An empty value still makes a condition, as long as the field and operator are given.
    QTest::newRow("empty value") << QStringList{"年级", "=", ""} << none << "" << head + "年级 = ?"
                                 << QVariantList{""};
    // A field typed by hand is accepted if the table has it, even though the list does not offer
    // it.
    QTest::newRow("field typed by hand") << QStringList{"备注", "=", "x"} << none << "" << head + "备注 = ?"
                                         << QVariantList{"x"};
    QTest::newRow("field with blanks, as shown") << QStringList{" 专业", "like", "计"} << none << ""
                                                 << head + "instr( 专业, ?) <> 0 " << QVariantList{"计"};
    QTest::newRow("LIKE in capitals") << QStringList{"专业", "LIKE", "计"} << none << "" << head + "instr(专业, ?) <> 0 "
                                      << QVariantList{"计"};
    // A row without an operator is dropped whole, so row 2 stands alone and needs no connector.
    QTest::newRow("row 1 without an operator") << QStringList{"年级", "", "2004"} << QStringList{"专业", "=", "数学"}
                                               << "" << head + "专业 = ?" << QVariantList{"数学"};
    QTest::newRow("quote in the value") << QStringList{"专业", "=", "it's"} << none << "" << head + "专业 = ?"
                                        << QVariantList{"it's"};
}

void TestClasses::queryStatements()
{
    QFETCH(QStringList, row1);
    QFETCH(QStringList, row2);
    QFETCH(QString, connector);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    FakePrompter prompter;
    Frm_FindClass screen(1);
    showActive(screen);
    runQuery(&screen, row1, row2, connector);

    // The shared helper checks that the screen hands this exact statement on.
    checkHandedOver(screen, prompter, Statement(sql, values));
}

void TestClasses::queryRefusals_data()
{
    QTest::addColumn<QStringList>("row1");
    QTest::addColumn<QStringList>("row2");
    QTest::addColumn<QString>("connector");
    QTest::addColumn<QString>("message");

    const QStringList none{"", "", ""};
    const QString noCondition = QStringLiteral("请输入查询类别！");
    const QString unknown = QStringLiteral("查询类别不存在，请重新选择！");
    QTest::newRow("nothing") << none << none << "AND" << noCondition;
    const QString notUnderstood = QStringLiteral("不能使用运算符“%1”，请使用“=”或“like”！");
    // Row 1, without an operator, is skipped, and row 2's ">" is refused with the operator named
    // in the message.
    QTest::newRow("> is no operator here") << QStringList{"年级", "", "2004"} << QStringList{"专业", ">", "x"} << ""
                                           << notUnderstood.arg(">");
    // The operator is trimmed for the message, so " <> " is shown as "<>".
    QTest::newRow("<> beside a condition") << QStringList{"年级", " <> ", "2004"} << QStringList{"专业", "=", "x"}
                                           << "AND" << notUnderstood.arg("<>");
    // "like" plus 30 e's is 34 characters long. The message shows only the first 20 ("like" plus
    // 16 e's), followed by an ellipsis.
    QTest::newRow("a long operator cut short") << QStringList{"年级", "like" + QString(30, 'e'), "2004"} << none << ""
                                               << notUnderstood.arg("like" + QString(16, 'e') + "…");
    // A like value of only blanks (an ASCII blank and U+3000) counts as no condition, and it
    // refuses the whole query even though row 2 is valid.
    QTest::newRow("like with a blank value") << QStringList{"专业", "LIKE", " \u3000"} << QStringList{"年级", "=", "2004"}
                                             << "AND" << noCondition;
    QTest::newRow("no connector") << QStringList{"年级", "=", "2004"} << QStringList{"专业", "=", "计算机"} << ""
                                  << QStringLiteral("请选择连接方式！");
    // Field names must be visible columns of the table: unknown names, the hidden id, SQL text, an
    // empty field with an operator and a trailing semicolon are all refused.
    QTest::newRow("unknown field") << QStringList{"班级", "=", "2004"} << none << "" << unknown;
    QTest::newRow("hidden key is no field") << QStringList{"id", "=", "1"} << none << "" << unknown;
    QTest::newRow("SQL as field") << none << QStringList{"年级 = 年级 or 1", "like", "x"} << "" << unknown;
    QTest::newRow("empty field") << QStringList{"", "=", "2004"} << none << "" << unknown;
    QTest::newRow("unknown field in row 2") << QStringList{"年级", "=", "2004"} << QStringList{"年级;", "=", "x"}
                                            << "AND" << unknown;
}

void TestClasses::queryRefusals()
{
    QFETCH(QStringList, row1);
    QFETCH(QStringList, row2);
    QFETCH(QString, connector);
    QFETCH(QString, message);
    FakePrompter prompter;
    Frm_FindClass screen(1);
    showActive(screen);
    runQuery(&screen, row1, row2, connector);

    // Refusals carry the title "警告". Afterwards the entered texts stay in place.
    checkQueryRefused(screen, prompter, {message, "警告"});
    QCOMPARE(control<QComboBox>(&screen, "Combo1")->currentText(), row1[0]);
    QCOMPARE(control<QLineEdit>(&screen, "Text2")->text(), row2[2]);
}

void TestClasses::queryHandsOverAndTheRowsMatch_data()
{
    QTest::addColumn<QStringList>("row1");
    QTest::addColumn<QStringList>("row2");
    QTest::addColumn<QString>("connector");
    QTest::addColumn<QStringList>("majors");

    const QStringList none{"", "", ""};
    // Six stored classes; each row lists the majors the modification grid must show, in grid
    // order.
    QTest::newRow("= is exact") << QStringList{"专业", "=", "计算机"} << none << "" << QStringList{"计算机"};
    QTest::newRow("like contains") << QStringList{"专业", "like", "计算"} << none << ""
                                   << QStringList{"计算机", "软件计算", "计算"};
    // instr is case-sensitive, so "it" finds "it's" but not "IT".
    QTest::newRow("values are case-sensitive") << QStringList{"专业", "like", "it"} << none << ""
                                               << QStringList{"it's"};
    QTest::newRow("AND") << QStringList{"年级", "=", "2004"} << QStringList{"专业", "like", "计算"} << "AND"
                         << QStringList{"计算机", "软件计算"};
    // The OR case matches grade 2006 (IT) or the exact major 计算.
    QTest::newRow("OR") << QStringList{"年级", "=", "2006"} << QStringList{"专业", "=", "计算"} << "OR"
                        << QStringList{"计算", "IT"};
    QTest::newRow("quote found as typed") << QStringList{"专业", "=", "it's"} << none << "" << QStringList{"it's"};
}

void TestClasses::queryHandsOverAndTheRowsMatch()
{
    QFETCH(QStringList, row1);
    QFETCH(QStringList, row2);
    QFETCH(QString, connector);
    QFETCH(QStringList, majors);
    TestDb db;
    FakePrompter prompter;
    for (const QStringList &row : QList<QStringList>{{"2004", "计算机"}, {"2004", "软件计算"}, {"2005", "计算"},
                                                     {"2006", "IT"}, {"2005", "it's"}, {"2005", "会计"}})
        db.insertRow(Classes, {row[0], row[1], "40", "某", " "});
    Frm_FindClass query(1);
    showActive(query);
    runQuery(&query, row1, row2, connector);
    // A successful query hides the query screen and leaves a successor, which must be a
    // Frm_UpdateClass.
    QVERIFY(!query.isVisible());
    const std::unique_ptr<QDialog> opened = openNext(query);
    auto *modification = qobject_cast<Frm_UpdateClass *>(opened.get());
    QVERIFY(modification);
    QStringList shown;
    for (const QString &row : shownRows(gridOf(modification)))
        shown << row.section('|', 1, 1);
    QCOMPARE(shown, majors);
    QVERIFY(prompter.shown().isEmpty());
}

void TestClasses::menuCommandsOpenTheScreens()
{
    // Both menu command names must resolve to an action.
    QVERIFY(app::commandAction("Mun_AddClass"));
    QVERIFY(app::commandAction("Mun_FindClass"));
}

// --- modification screen -----------------------------------------------------------------

void TestClasses::modifyRewritesTheChosenClass_data()
{
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QList<QStringList>>("stored");

    const QStringList first{"2004", "计算机", "45", "王老师", "old"};
    const QStringList second{"2004", "会计", "38", "李老师", "old2"};
    const QStringList third{"2005", "数学", "30", "赵老师", "old3"};
    // Unlike entry, an empty remark in modification keeps the stored one. With no click (-1),
    // grade 2005 picks out its only class.
    QTest::newRow("empty remark keeps the old one")
        << -1 << QStringList{"2005", "物理", "31", "钱老师", ""}
        << QList<QStringList>{first, second, {"2005", "物理", "31", "钱老师", "old3"}};
    QTest::newRow("remark of one blank")
        << -1 << QStringList{"2005", "物理", "31", "钱老师", " "}
        << QList<QStringList>{first, second, {"2005", "物理", "31", "钱老师", " "}};
    QTest::newRow("values as typed, quotes too")
        << -1 << QStringList{"2005", " it's ", "3'1", "O'Neil", "'--"}
        << QList<QStringList>{first, second, {"2005", " it's ", "3'1", "O'Neil", "'--"}};
    // Clicking the second of two 2004 classes rewrites only that class, and the empty remark keeps
    // "old2".
    QTest::newRow("the clicked one of two classes of a grade")
        << 1 << QStringList{"2004", "会计学", "39", "李老师", ""}
        << QList<QStringList>{first, {"2004", "会计学", "39", "李老师", "old2"}, third};
    QTest::newRow("first of two, clicked")
        << 0 << QStringList{"2004", "软件", "46", "王老师", "新"}
        << QList<QStringList>{{"2004", "软件", "46", "王老师", "新"}, second, third};
}

void TestClasses::modifyRewritesTheChosenClass()
{
    QFETCH(int, clicked);
    QFETCH(QStringList, typed);
    QFETCH(QList<QStringList>, stored);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Classes, {"2004", "计算机", "45", "王老师", "old"});
    db.insertRow(Classes, {"2004", "会计", "38", "李老师", "old2"});
    db.insertRow(Classes, {"2005", "数学", "30", "赵老师", "old3"});
    // The bound condition lets every stored class through, so the grid shows all three. Its grade
    // order matches stored order for this data.
    Frm_UpdateClass screen(Statement("select * from 班级表 where 专业 <> ?", {"x"}), 1);
    showActive(screen);
    if (clicked >= 0) {
        // A click copies the row into the boxes.
        clickRow(gridOf(&screen), clicked);
        // A click copies the clicked row into the boxes, in the column order of StoredColumns.
        QCOMPARE(boxTexts(&screen), db.rows(StoredColumns).at(clicked));
    }
    typeBoxes(&screen, typed);
    prompter.script({Answer::Yes});
    press(&screen, "Command1");

    // The only prompt is the question; no success message follows a confirmed modification.
    QCOMPARE(prompter.shown(),
             QList<ui::Prompt>({{"您确定要修改吗？", "提示", ui::Buttons::YesNo, ui::Icon::None, Answer::Yes}}));
    QCOMPARE(db.rows(StoredColumns), stored);
    QCOMPARE(boxTexts(&screen), EmptyBoxes);
    // After the write, the boxes are cleared and the grid shows the whole table, ordered by grade
    // and then id.
    QCOMPARE(shownRows(gridOf(&screen)), joined(db.rows("select 年级, 专业, 人数, 辅导员, 备注 from 班级表 order by 年级, id")));
}

void TestClasses::modifyTouchesOnlyTheChosenClass_data()
{
    addModifyColumns(); // grid rows in stored order
    const QStringList changed{"您确定要修改吗？"};
    const QStringList twin{"您确定要修改吗？", "该班级已经存在，请重新输入！"};
    // 40000 characters is longer than the 32767 that a QLineEdit accepts by default.
    const QString longRemark = QString(40000, QChar(u'优'));
    // 2004 会计 has a remark longer than a text box holds by default.
    QTest::newRow("counsellor of the row with a long remark")
        << QList<int>{0, 1} << QStringList{"Text4=孙老师"} << changed << QStringList{"1:辅导员=孙老师"};
    QTest::newRow("the long remark lengthened") << QList<int>{1} << QStringList{"Text5=" + longRemark + "。"}
                                                << changed << QStringList{"1:备注=" + longRemark + "。"};
    // An unchanged class still asks the question and writes nothing different.
    QTest::newRow("nothing changed") << QList<int>{1} << QStringList{} << changed << QStringList{};
    // The grade is never changed here: typed over the clicked class's, the clerk is told before
    // the question, and nothing is written.
    QTest::newRow("grade typed over the click") << QList<int>{0} << QStringList{"Text1=2005", "Text3=46"}
                                                << QStringList{"本窗口不能修改年级：所选记录的年级是“2004”，您输入的是“2005”。请把年级改回“2004”后再修改。"} << QStringList{};
    // A major that another class of the same grade already has is refused after the question, and
    // nothing is written.
    QTest::newRow("major of another class of the grade") << QList<int>{0} << QStringList{"Text2=会计"} << twin
                                                         << QStringList{};
    // The duplicate check trims the typed major, so " 会计 " matches as well.
    QTest::newRow("the same major with blanks") << QList<int>{0} << QStringList{"Text2= 会计 "} << twin
                                                << QStringList{};
    // A major that only a class of another grade has is allowed.
    QTest::newRow("major of a class of another grade") << QList<int>{0} << QStringList{"Text2=数学"} << changed
                                                       << QStringList{"0:专业=数学"};
    // Twins stored earlier can still be corrected, and told apart.
    QTest::newRow("a twin's head count") << QList<int>{2} << QStringList{"Text3=29"} << changed
                                         << QStringList{"2:人数=29"};
    QTest::newRow("a twin given a major of its own") << QList<int>{3} << QStringList{"Text2=物理"} << changed
                                                     << QStringList{"3:专业=物理"};
}

void TestClasses::modifyTouchesOnlyTheChosenClass()
{
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Classes, {"2004", "计算机", "45", "王老师", "old"});
    db.insertRow(Classes, {"2004", "会计", "38", "李老师", QString(40000, QChar(u'优'))});
    db.insertRow(Classes, {"2005", "数学", "30", "赵老师", " "});
    // This stored twin of the row above is what the twin cases act on.
    db.insertRow(Classes, {"2005", "数学", "31", "钱老师", " "});
    Frm_UpdateClass screen(Statement("select * from 班级表 where 专业 <> ?", {"x"}), 1);
    showActive(screen);
    // The shared runner applies the case using the stored columns, the table's field list and the
    // box names.
    runModifyCase(&screen, prompter, db, {StoredColumns, schema::fieldsOf(Classes), Boxes});
}

void TestClasses::modifyWritesNothing_data()
{
    QTest::addColumn<int>("adminFlag");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<ui::Prompt>("prompt");
    // reset: afterwards the grid must list the whole table and the boxes must be empty; otherwise
    // both stay as they were.
    QTest::addColumn<bool>("reset"); // full list and empty boxes afterwards

    const QStringList change{"2005", "物理", "31", "钱老师", "x"};
    // Flag 0 gets this refusal, with OK and an exclamation icon, even with empty boxes, so the
    // right is checked before the required fields.
    const ui::Prompt refused{"对不起，您没有这个权限！", "提示", ui::Buttons::Ok, ui::Icon::Exclamation};
    const ui::Prompt notFilled{"请填写要修改班级资料的内容！"};
    const ui::Prompt notFound{"没有找到要修改的记录！"};
    QTest::newRow("ordinary user, empty boxes") << 0 << EmptyBoxes << Answer::Yes << refused << false;
    QTest::newRow("ordinary user, a full change") << 0 << change << Answer::Yes << refused << false;
    // Each of the four required boxes is blanked in turn; blank + 1 gives the Text name.
    for (int blank = 0; blank < 4; ++blank) {
        QStringList typed = change;
        typed[blank] = "  ";
        QTest::addRow("Text%d blank", blank + 1) << 1 << typed << Answer::Yes << notFilled << false;
    }
    // The source holds two 2004 classes, so a typed 2004 with no click is ambiguous.
    QTest::newRow("two classes of the grade, none clicked")
        << 1 << QStringList{"2004", "物理", "31", "钱老师", "x"} << Answer::Yes
        << ui::Prompt{"有多条记录符合条件，请先在表格中选择要操作的记录！"} << false;
    // A class of grade 2005 is stored, yet this case and the 1999 case both end in the not-found
    // prompt.
    QTest::newRow("grade with a trailing blank")
        << 1 << QStringList{"2005 ", "物理", "31", "钱老师", "x"} << Answer::Yes << notFound << false;
    QTest::newRow("no class of the grade")
        << 1 << QStringList{"1999", "物理", "31", "钱老师", "x"} << Answer::Yes << notFound << false;
    // Answering No writes nothing but resets the screen. The grid then lists every stored class,
    // not only the queried 2004 ones.
    QTest::newRow("answered No") << 1 << change << Answer::No
                                 << ui::Prompt{"您确定要修改吗？", "提示", ui::Buttons::YesNo, ui::Icon::None, Answer::Yes} << true;
}

void TestClasses::modifyWritesNothing()
{
    QFETCH(int, adminFlag);
    QFETCH(QStringList, typed);
    QFETCH(Answer, answer);
    QFETCH(ui::Prompt, prompt);
    QFETCH(bool, reset);
    TestDb db;
    FakePrompter prompter;
    db.insertRow(Classes, {"2004", "计算机", "45", "王老师", "old"});
    db.insertRow(Classes, {"2005", "数学", "30", "赵老师", " "});
    db.insertRow(Classes, {"2004", "会计", "38", "李老师", "old2"});
    const QList<QStringList> before = db.rows(StoredColumns);
    // The source shows only grade 2004, and the flag comes from the data row.
    Frm_UpdateClass screen(Statement("select * from 班级表 where 年级 = ?", {"2004"}), qint16(adminFlag));
    showActive(screen);
    const QStringList queried = shownRows(gridOf(&screen));
    QCOMPARE(queried, QStringList({"2004|计算机|45|王老师|old", "2004|会计|38|李老师|old2"}));
    typeBoxes(&screen, typed);
    prompter.script({answer});
    press(&screen, "Command1");

    QCOMPARE(prompter.shown(), QList<ui::Prompt>({prompt}));
    QCOMPARE(db.rows(StoredColumns), before);
    QCOMPARE(boxTexts(&screen), reset ? EmptyBoxes : typed);
    QCOMPARE(shownRows(gridOf(&screen)),
             reset ? joined(db.rows("select 年级, 专业, 人数, 辅导员, 备注 from 班级表 order by 年级, id")) : queried);
}

void TestClasses::backOpensAFreshQueryScreen()
{
    TestDb db;
    Frm_UpdateClass screen(Statement("select * from 班级表"), 1);
    QCOMPARE(screen.windowTitle(), QString("班级修改"));
    QCOMPARE(screen.size(), QSize(624, 418));
    showActive(screen);
    // The shared helper checks that the back button leaves a new Frm_FindClass as the successor.
    checkBackOpensAFreshQuery(screen, "Frm_FindClass");

    // "退出" closes without a successor.
    Frm_UpdateClass other(Statement("select * from 班级表"), 1);
    showActive(other);
    // Command2 is exit here; it hides the screen, and takeNext() yields nothing.
    press(&other, "Command2");
    QVERIFY(!other.isVisible());
    QVERIFY(!other.takeNext());
}

void TestClasses::unusableQueryIsReported()
{
    TestDb db;
    FakePrompter prompter;
    Frm_UpdateClass screen(Statement("select * from 没有的表"), 1);
    QVERIFY(prompter.shown().isEmpty()); // nothing is read before the screen opens
    showActive(screen);
    // Opening runs the bad statement: one critical database prompt, an empty grid, and the screen
    // stays open.
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY(prompter.last().text.startsWith("数据库操作失败："));
    QCOMPARE(prompter.last().icon, ui::Icon::Critical);
    QCOMPARE(gridOf(&screen)->rowCount(), 0);
    QVERIFY(screen.isVisible());
}

// QTEST_MAIN supplies main() for the test object, and the .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestClasses)
#include "tst_classes.moc"
