/*
 * Checks the spreadsheet exchange of the program: writing and reading sheets in xlsx and csv, the
 * export commands that record grids and report previews gain, importing sheets into the student
 * archive and grade tables, and the limits put on files from outside. An import is checked in
 * stages: planImport gives each sheet row a verdict and lists unknown and missing columns,
 * storeReady stores the ready rows in one step with a single audit entry, and the import command
 * shows a preview before storing. Fixture workbooks are made with libxlsxwriter, and their zip
 * parts are patched in place or extended with libzip. Each test makes its own database, prompter
 * and file chooser: the chooser's answer is the path a command writes or reads, and the prompter's
 * texts are the messages compared.
 */
#include "archive/archivetable.h"
#include "archive/frm_adddanga.h"
#include "engine/dberror.h"
#include "engine/schema.h"
#include "engine/sql.h"
#include "exchange/importpreview.h"
#include "exchange/importrules.h"
#include "exchange/sheetreader.h"
#include "exchange/sheetwriter.h"
#include "exchange/tableexport.h"
#include "exchange/zippackage.h"
#include "grades/gradetable.h"
#include "reports/printedreports.h"
#include "reports/reportpreview.h"
#include "support/buildtree.h"
#include "support/fakechooser.h"
#include "support/fakeprompter.h"
#include "support/filesizelimit.h"
#include "support/screendriver.h"
#include "support/testdb.h"
#include "ui/progresswindow.h"
#include "ui/recordgrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QStringEncoder>
#include <QTimer>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <tuple>

using namespace exchange;

namespace {

// Used both as schema table names and as the table column of the import data rows.
const QString Archive = QStringLiteral("学生档案");
const QString Grades = QStringLiteral("成绩表");

// Every grid made while it lives has the export commands.
struct GridCommands
{
    // Installing on construction and clearing the grid extension on destruction means only grids
    // made inside one test's scope carry the export actions.
    GridCommands() { installGridCommands(); }
    ~GridCommands() { RecordGrid::setExtension({}); }
};

// The rows of a spreadsheet file, each as its cells' texts joined by '|' (`columns` cells).
QStringList readBack(const QString &path, int columns)
{
    // An unreadable file becomes a single row holding the error, so the comparison that follows
    // prints the cause.
    QString error;
    const std::optional<QList<SheetRow>> sheet = readSheet(path, &error);
    if (!sheet)
        return {QStringLiteral("unreadable: ") + error};
    QStringList rows;
    for (const SheetRow &row : *sheet) {
        QStringList cells;
        // Exactly `columns` cells per row are joined; value() gives a default Cell past a row's
        // end, so short rows still compare by position.
        for (int c = 0; c < columns; ++c)
            cells << row.value(c).display();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Names and contents of the files in a folder.
QStringList folderContents(const QString &folder)
{
    QStringList entries;
    const QDir dir(folder);
    // Hidden files are listed too, and each entry carries its bytes, so any leftover or any change
    // to a kept file alters the result.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::ReadOnly);
        entries << name + QLatin1Char('=') + QString::fromUtf8(file.readAll());
    }
    return entries;
}

void writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A fixture spreadsheet as Excel would save it: a text as text, a QDate as a date cell with
// a date format, a number as a number.
void writeXlsx(const QString &path, const QList<QVariantList> &rows)
{
    // One worksheet and one shared date format per workbook; the path is encoded the way the file
    // system expects.
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy/m/d");
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QVariant value = rows.at(r).at(c);
            // A QDate becomes a date-time cell with a date format, a double becomes a number cell,
            // and non-empty text a string; an empty or invalid value writes no cell at all, so it
            // reads back as empty.
            if (value.metaType().id() == QMetaType::QDate) {
                const QDate date = value.toDate();
                lxw_datetime day{date.year(), date.month(), date.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, lxw_row_t(r), lxw_col_t(c), &day, dateFormat);
            } else if (value.metaType().id() == QMetaType::Double) {
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), value.toDouble(), nullptr);
            } else if (!value.toString().isEmpty()) {
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), value.toString().toUtf8().constData(), nullptr);
            }
        }
    }
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

// A student as a file row gives it, by field; the rest of the fields filled.
QVariantMap student(const QVariant &number, const QVariant &name, const QVariant &born = QDate(1986, 3, 4),
                    const QVariant &remark = QString())
{
    // The postcode is a double, so it is written as a number cell, and the other defaults give a
    // row that can be imported; the birth date defaults to a real date cell.
    return {{"学号", number},   {"姓名", name},     {"年级", "2004"},     {"专业", "计算机"},
            {"性别", "男"},     {"出生年月", born}, {"民族", "汉"},       {"籍贯", "浙江"},
            {"政治面貌", "团员"}, {"家庭地址", "杭州市文一路"}, {"邮政编码", 310000.0},
            {"联系电话", "0571-88888888"}, {"入学时间", "2004-09-01"}, {"备注", remark}};
}

QVariantMap grade(const QVariant &number, const QVariant &examDate, const QVariant &score)
{
    // The term is a real date cell; the exam date and score vary by case.
    return {{"学号", number},           {"姓名", "张三"},        {"年级", "2004"},       {"专业", "计算机"},
            {"学期", QDate(2005, 2, 20)}, {"考试时间", examDate}, {"考试科目", "高等数学"}, {"考试地点", "301"},
            {"课程性质", "必修"},         {"科目分数", score}};
}

// The sheet rows of `records` under `header`, captions first.
QList<QVariantList> sheetOf(const QStringList &header, const QVariantList &records)
{
    // The first row holds the captions; each record is looked up by caption, so a header field the
    // map lacks, such as an unknown column, gives an empty cell.
    QList<QVariantList> rows{QVariantList(header.begin(), header.end())};
    for (const QVariant &record : records) {
        QVariantList row;
        for (const QString &field : header)
            row << record.toMap().value(field);
        rows << row;
    }
    return rows;
}

// The data table of a test of the grid's two export commands: the command, the file chosen.
void exportCommandRows()
{
    // The command is the object name of the grid's QAction; the file's extension is the format the
    // chooser answers with.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "exportXlsx" << "档案.xlsx";
    QTest::newRow("csv") << "exportCsv" << "档案.csv";
}

QStringList without(QStringList fields, const QString &field)
{
    // The list is taken by value, so the caller's copy stays whole, and removeAll drops every
    // occurrence.
    fields.removeAll(field);
    return fields;
}

} // namespace

class TestExchange : public QObject
{
    Q_OBJECT
private slots:
    // files out
    void roundTrip_data();
    void roundTrip();
    void unfinishedExportLeavesTheFolderAsItWas_data();
    void unfinishedExportLeavesTheFolderAsItWas();

    // grids and reports
    void gridExportsEveryRowOfItsStatement_data();
    void gridExportsEveryRowOfItsStatement();
    void longExportShowsProgressAndCanBeCancelled();
    void exportToAFullDiskSaysSo();
    void reportPreviewSavesItsColumnsAndRows();

    // files in
    void datesAsSpreadsheetsGiveThem_data();
    void datesAsSpreadsheetsGiveThem();
    void importVerdicts_data();
    void importVerdicts();
    void importStoresAllOrNothing();
    void importCommand_data();
    void importCommand();
    void importRefusesWhatItCannotRead_data();
    void importRefusesWhatItCannotRead();

    // files from outside
    void csvCellsNeverOpenAsFormulas_data();
    void csvCellsNeverOpenAsFormulas();
    void openpyxlWorkbookIsReadWhole();
    void zipSizesAreNotTrusted_data();
    void zipSizesAreNotTrusted();
    void rowAddedAfterThePreviewIsSkipped();
    void longImportShowsProgressAndCanBeCancelled_data();
    void longImportShowsProgressAndCanBeCancelled();
    void commandsWithoutTheSpreadsheetModule_data();
    void commandsWithoutTheSpreadsheetModule();
};

void TestExchange::roundTrip_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("xlsx") << int(Format::Xlsx);
    QTest::newRow("csv") << int(Format::Csv);
}

void TestExchange::roundTrip()
{
    QFETCH(int, format);
    // The kind of a column decides which xlsx cells may be written as dates or numbers; the others
    // stay text.
    const QList<Column> columns = {{"学号"}, {"姓名"}, {"出生年月", CellKind::Date}, {"科目分数", CellKind::Number},
                                   {"备注"}, {"联系电话"}};
    // The rows try quotes, commas, an embedded newline, surrounding blanks, an impossible date,
    // "90.0", "1e5", an empty first cell and text starting with '+' or '='.
    const QList<QStringList> rows = {
        {"0031", "张三", "1986-03-04", "90", "他说\"你好\"，然后走了", "013812345678"},
        {"0032", "李, 四", "2005-02-30", "90.0", "第一行\n第二行", "+86 571"},
        {"0033", " 王五 ", "", "优", " ", "1e5"},
        {"", "赵\"六\"", "1899-12-31", "-3.25", "a\"b,c\"", "=1+1"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(format == int(Format::Xlsx) ? "名单.xlsx" : "名单.csv");
    int next = 0;
    const WriteResult result = writeSheet(Format(format), path, columns, [&](QStringList &cells) {
        if (next == rows.size())
            return false;
        cells = rows.at(next++);
        return true;
    });
    QCOMPARE(result.outcome, WriteResult::Written);
    // Counts data rows only: four, with the header not included.
    QCOMPARE(result.rows, 4);

    QStringList expected{"学号|姓名|出生年月|科目分数|备注|联系电话"};
    for (const QStringList &row : rows)
        expected << row.join('|');
    // Index 0 is the header, so index 2 is the second data row ("+86 571") and index 4 the fourth
    // ("=1+1"); "-3.25" and "1e5" get no apostrophe.
    if (format == int(Format::Csv)) {
        // What a spreadsheet would take for a formula comes back as the text it opens as.
        expected.replace(2, "0032|李, 四|2005-02-30|90.0|第一行\n第二行|'+86 571");
        expected.replace(4, "|赵\"六\"|1899-12-31|-3.25|a\"b,c\"|'=1+1");
    }
    QCOMPARE(readBack(path, int(columns.size())), expected);

    QString error;
    // value() throws std::bad_optional_access if the file cannot be read.
    const QList<SheetRow> sheet = readSheet(path, &error).value();
    if (format == int(Format::Xlsx)) {
        // Text stays text; real dates and numbers where the column says so.
        const QList<Cell::Kind> kinds = {Cell::Text, Cell::Text, Cell::Date, Cell::Number, Cell::Text, Cell::Text};
        // Row 1 is the first data row, whose cells match their column kinds.
        for (int c = 0; c < kinds.size(); ++c)
            QCOMPARE(sheet.at(1).at(c).kind, kinds.at(c));
        QCOMPARE(sheet.at(2).at(2).kind, Cell::Text); // no such day
        QCOMPARE(sheet.at(2).at(3).kind, Cell::Text); // "90.0" is not 90
        QCOMPARE(sheet.at(4).at(2).kind, Cell::Text); // before spreadsheet dates begin
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // A CSV starts with the UTF-8 byte order mark and ends lines with CRLF; a field containing
        // quotes is quoted, with each inner quote doubled.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF学号,姓名"));
        QVERIFY(bytes.contains("\r\n0031,张三,1986-03-04,90,\"他说\"\"你好\"\"，然后走了\",013812345678\r\n"));
        QCOMPARE(sheet.at(1).at(0).kind, Cell::Text);
    }
}

void TestExchange::unfinishedExportLeavesTheFolderAsItWas_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("stop"); // cancel | too long | database
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("outcome"); // -1: the error comes through

    QTest::newRow("xlsx cancelled, new file") << int(Format::Xlsx) << "cancel" << false << int(WriteResult::Cancelled);
    QTest::newRow("xlsx cancelled, file kept") << int(Format::Xlsx) << "cancel" << true << int(WriteResult::Cancelled);
    QTest::newRow("csv cancelled, new file") << int(Format::Csv) << "cancel" << false << int(WriteResult::Cancelled);
    QTest::newRow("csv cancelled, file kept") << int(Format::Csv) << "cancel" << true << int(WriteResult::Cancelled);
    QTest::newRow("xlsx cell too long") << int(Format::Xlsx) << "too long" << true << int(WriteResult::Failed);
    QTest::newRow("xlsx database error") << int(Format::Xlsx) << "database" << true << -1;
    QTest::newRow("csv database error") << int(Format::Csv) << "database" << false << -1;
}

void TestExchange::unfinishedExportLeavesTheFolderAsItWas()
{
    QFETCH(int, format);
    QFETCH(QString, stop);
    QFETCH(bool, existing);
    QFETCH(int, outcome);

    QTemporaryDir dir;
    // The name has no extension, so the format comes from the argument alone.
    const QString path = dir.filePath("名单");
    if (existing)
        writeText(path, "上次导出的内容");
    const QStringList before = folderContents(dir.path());

    int row = 0;
    // Counts the calls: in the "database" case the 600th throws, in the "too long" case the 300th
    // gives a 40000-character cell, and otherwise rows continue while `row` is at most 1000.
    const NextRow next = [&](QStringList &cells) {
        ++row;
        if (stop == "database" && row == 600)
            throw DbError("disk I/O error");
        cells = {QString::number(row), stop == "too long" && row == 300 ? QString(40000, 'x') : QString("张三")};
        return row <= 1000;
    };
    // Returns false at its first call, which the writer takes as a cancel; an empty RowProgress
    // means no checks.
    const RowProgress cancel = [](qint64) { return false; };
    try {
        const WriteResult result = writeSheet(Format(format), path, {{"学号"}, {"姓名"}}, next,
                                              stop == "cancel" ? cancel : RowProgress());
        QCOMPARE(int(result.outcome), outcome);
        // 32767 is the most characters an xlsx cell may hold, and the refusal must name it.
        if (result.outcome == WriteResult::Failed)
            QVERIFY2(result.reason.contains("32767"), qPrintable(result.reason));
    } catch (const DbError &error) {
        QCOMPARE(outcome, -1);
        QCOMPARE(error.text(), QString("disk I/O error"));
    }
    // Whatever the ending (cancel, refusal or a thrown error), the folder must hold exactly its
    // former files and bytes: no partial file, and a kept file left untouched.
    QCOMPARE(folderContents(dir.path()), before);
}

void TestExchange::gridExportsEveryRowOfItsStatement_data()
{
    exportCommandRows();
}

void TestExchange::gridExportsEveryRowOfItsStatement()
{
    QFETCH(QString, command);
    QFETCH(QString, file);

    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    QTemporaryDir dir;
    chooser.answer = dir.filePath(file);
    // More rows than the grid fetches at first.
    const int students = 300;
    {
        db::Transaction transaction;
        for (int i = 0; i < students; ++i) {
            const QVariantMap values =
                student(QString("%1").arg(i, 4, 10, QChar('0')), "学生" + QString::number(i), QDate(1986, 3, 4), " ");
            db::FieldValues row;
            for (const QString &field : schema::fieldsOf(Archive))
                row.append({field, field == "邮政编码" ? QString("031000") : values.value(field).toString()});
            db::insertRow(Archive, row);
        }
        transaction.commit();
    }
    // Grids made before the commands were installed stay as they were.
    QVERIFY(RecordGrid().actions().isEmpty());

    GridCommands commands;
    Frm_AddDangA screen;
    auto *grid = control<RecordGrid>(screen, "DataGrid1");
    // The export commands appear as actions in the grid's context menu.
    QCOMPARE(grid->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList texts;
    for (QAction *action : grid->actions())
        texts << action->text();
    QCOMPARE(texts, (QStringList{"导出为 Excel 文件…", "导出为 CSV 文件…"}));
    // The grid holds fewer rows than the table, yet the export must write all 300.
    QVERIFY(grid->model()->rowCount() < students);

    grid->findChild<QAction *>(command)->trigger();
    QCOMPARE(prompter.texts(), QStringList{QString("已导出 %1 行到 %2").arg(students).arg(chooser.answer)});
    // One column more than the fields is read: it must be empty (no id).
    const QStringList fields = schema::fieldsOf(Archive);
    // One column more than the fields is read, so each row ends in '|' from that empty column; the
    // stored rows begin with the id, which mid(1) drops.
    const QStringList rows = readBack(chooser.answer, int(fields.size()) + 1);
    QCOMPARE(rows.size(), students + 1);
    QCOMPARE(rows.first(), fields.join('|') + '|');
    const QList<QStringList> stored = fixture.rows("select * from 学生档案 order by 学号");
    // The first, a middle and the last row are checked, plus the pair on either side of 256.
    for (int r : {0, 12, 255, 256, students - 1})
        QCOMPARE(rows.at(r + 1), QStringList(stored.at(r).mid(1)).join('|') + '|');
    if (!file.endsWith(".xlsx"))
        return;
    // A text field is a text cell, even where it reads as a number (学号 0012, 年级 2004,
    // 邮政编码 031000): a spreadsheet would drop the zeros of a number.
    QString error;
    const QList<SheetRow> sheet = readSheet(chooser.answer, &error).value();
    for (int c = 0; c < fields.size(); ++c) {
        // Only the two date fields may be date cells; every other field must be text, in every
        // data row.
        const Cell::Kind kind = fields.at(c) == "出生年月" || fields.at(c) == "入学时间" ? Cell::Date : Cell::Text;
        for (int r = 1; r < sheet.size(); ++r)
            QVERIFY2(sheet.at(r).value(c).kind == kind, qPrintable(QString("row %1, %2").arg(r).arg(fields.at(c))));
    }
    // Sheet row 13 is the student with index 12, so its number must read "0012" and its postcode
    // "031000".
    QCOMPARE(sheet.at(13).at(0).text, QString("0012"));
    QCOMPARE(sheet.at(13).at(10).text, QString("031000"));
}

void TestExchange::longExportShowsProgressAndCanBeCancelled()
{
    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    QTemporaryDir dir;
    chooser.answer = dir.filePath("档案.xlsx");
    writeText(chooser.answer, "上次导出的内容");
    {
        db::Transaction transaction;
        // ProgressFromRows + 1 rows: one more than ProgressFromRows, the count the progress label
        // is expected to give as its total.
        for (int i = 0; i <= ui::ProgressFromRows; ++i)
            db::insertRow(Archive, {{"学号", QString::number(i)}, {"姓名", "学生"}});
        transaction.commit();
    }
    GridCommands commands;
    Frm_AddDangA screen;
    QString seen;
    QTimer poll;
    // Every millisecond the timer looks for a visible progress dialog that has passed 0, keeps its
    // label and cancels it.
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<QProgressDialog *>(widget);
            if (progress && progress->isVisible() && progress->value() > 0) {
                seen = progress->labelText();
                progress->cancel();
            }
        }
    });
    poll.start(1);
    control<RecordGrid>(screen, "DataGrid1")->findChild<QAction *>("exportXlsx")->trigger();
    poll.stop();
    // The label begins with the current row and ends with the total, here ProgressFromRows + 1.
    QVERIFY2(seen.startsWith("正在导出第 ") && seen.endsWith(QString("共 %1 行").arg(ui::ProgressFromRows + 1)),
             qPrintable(seen));
    QCOMPARE(prompter.texts(), QStringList{"已取消导出，没有写入文件。"});
    // The file that was there before is still there with its old content, and nothing else was
    // added.
    QCOMPARE(folderContents(dir.path()), QStringList{"档案.xlsx=上次导出的内容"});
}

void TestExchange::exportToAFullDiskSaysSo()
{
    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    QTemporaryDir dir;
    chooser.answer = dir.filePath("档案.csv");
    {
        db::Transaction transaction;
        // 2000 rows with a 100-character remark come to more than 200000 bytes, well past the 64
        // KB limit set below.
        for (int i = 0; i < 2000; ++i)
            db::insertRow(Archive, {{"学号", QString::number(i)}, {"姓名", "学生"}, {"备注", QString(100, 'x')}});
        transaction.commit();
    }
    GridCommands commands;
    Frm_AddDangA screen;
    {
        // The limit holds only within this block, so the checks that follow run without it.
        const FileSizeLimit full(64 * 1024);
        control<RecordGrid>(screen, "DataGrid1")->findChild<QAction *>("exportCsv")->trigger();
    }
    // The system's own words for the cause, not "unknown error".
    QCOMPARE(prompter.texts(), QStringList{QString("无法写入文件：%1\n%2").arg(chooser.answer, strerror(EFBIG))});
    // Not even a hidden partial file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestExchange::reportPreviewSavesItsColumnsAndRows()
{
    FakePrompter prompter;
    FakeChooser chooser;
    QTemporaryDir dir;
    chooser.answer = dir.filePath("成绩报表.xlsx");
    reports::RowSet rows;
    rows.fields = {"学号", "姓名", "专业", "考试科目", "课程性质", "科目分数"};
    for (int r = 0; r < 40; ++r)
        rows.append({QString("2004%1").arg(r, 3, 10, QChar('0')), "张伟", "计算机科学", "高等数学", "必修", 50 + r});
    reports::ReportPreview preview(reports::Dat_ChengJ(), rows);
    preview.findChild<QAction *>("exportXlsx")->trigger();

    QCOMPARE(chooser.titles, QStringList{"导出为 Excel 文件"});
    // A report preview tells of the save in its status bar and shows no prompt.
    QCOMPARE(preview.findChild<QStatusBar *>()->currentMessage(), "已保存到 " + chooser.answer);
    const QStringList saved = readBack(chooser.answer, 6);
    QCOMPARE(saved.size(), 41);
    QCOMPARE(saved.first(), QString("学号|姓名|专业|考试科目|课程性质|科目分数"));
    QCOMPARE(saved.at(40), QString("2004039|张伟|计算机科学|高等数学|必修|89"));
    QVERIFY(prompter.shown().isEmpty());
}

void TestExchange::datesAsSpreadsheetsGiveThem_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDate>("date"); // invalid: not a date

    // Text dates may use '-' or '/', with or without leading zeros and with blanks around them,
    // but must name a real day.
    QTest::newRow("yyyy-mm-dd") << QVariant("2005-09-01") << QDate(2005, 9, 1);
    QTest::newRow("yyyy-m-d") << QVariant("2005-9-1") << QDate(2005, 9, 1);
    QTest::newRow("yyyy/m/d") << QVariant(" 2005/9/1 ") << QDate(2005, 9, 1);
    QTest::newRow("leap day") << QVariant("2004-02-29") << QDate(2004, 2, 29);
    QTest::newRow("no such day") << QVariant("2005-02-29") << QDate();
    QTest::newRow("mixed separators") << QVariant("2005-9/1") << QDate();
    QTest::newRow("digits only") << QVariant("20050901") << QDate();
    // Numbers are spreadsheet serial days: 38596 is 2005-09-01, a fraction for the time of day is
    // ignored, and 0 gives no date.
    QTest::newRow("serial day") << QVariant(38596.0) << QDate(2005, 9, 1);
    QTest::newRow("serial day and time") << QVariant(38596.75) << QDate(2005, 9, 1);
    QTest::newRow("serial zero") << QVariant(0.0) << QDate();
}

void TestExchange::datesAsSpreadsheetsGiveThem()
{
    QFETCH(QVariant, value);
    QFETCH(QDate, date);
    Cell cell;
    if (value.metaType().id() == QMetaType::Double) {
        cell.kind = Cell::Number;
        cell.number = value.toDouble();
    } else {
        cell.kind = Cell::Text;
        cell.text = value.toString();
    }
    QCOMPARE(dateOf(cell), date);
}

void TestExchange::importVerdicts_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QVariantList>("records");
    QTest::addColumn<QStringList>("existing"); // 学号|姓名 of rows the table has
    // A verdict naming a cause means the row is skipped.
    QTest::addColumn<QStringList>("verdicts"); // "" for a ready row
    // students: 学号|姓名|出生年月|邮政编码|备注; grades: 学号|考试时间|科目分数|备注
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("unknown");
    QTest::addColumn<QStringList>("missing");

    const QStringList students = schema::fieldsOf(Archive);
    // The grade entry screen's fields: no violation, no remark.
    const QStringList grades = schema::fieldsOf(Grades).mid(0, 10);
    // 2004001.0 is a number cell in the number column and is stored as "2004001"; an empty remark
    // is stored as a single space.
    QTest::newRow("ready: real and typed dates, remark")
        << Archive << students
        << QVariantList{student("0031", "张三"), student("0032", "李四", "1987/5/6", "转学"),
                        student(2004001.0, "王五", "1988-7-8")}
        << QStringList() << QStringList{"", "", ""}
        << QStringList{"0031|张三|1986-03-04|310000| ", "0032|李四|1987-05-06|310000|转学",
                       "2004001|王五|1988-07-08|310000| "}
        << QStringList() << QStringList();
    // A blank name counts as empty, and every missing field is listed, joined with 、.
    QTest::newRow("required field empty") << Archive << students
        << QVariantList{student("0031", "  "), student("", "")} << QStringList()
        << QStringList{"缺少必填内容：姓名", "缺少必填内容：学号、姓名"} << QStringList() << QStringList() << QStringList();
    QTest::newRow("impossible date") << Archive << students
        << QVariantList{student("0031", "张三", "2005-02-30"), student("0032", "李四", "1986.3.4")} << QStringList()
        << QStringList{"日期无效：出生年月", "日期无效：出生年月"} << QStringList() << QStringList() << QStringList();
    // The number and name are trimmed before they are matched against the table, so " 0031 " with
    // "张三 " matches the existing row, while the same number with another name is ready.
    QTest::newRow("in the table: number and name trimmed") << Archive << students
        << QVariantList{student(" 0031 ", "张三 "), student("0031", "张四")} << QStringList{"0031|张三"}
        << QStringList{"该学生档案已经存在", ""} << QStringList{"0031|张四|1986-03-04|310000| "} << QStringList()
        << QStringList();
    // Sheet rows are counted with the header as row 1, so the duplicate names the first data row
    // as row 2.
    QTest::newRow("twice in the file") << Archive << students
        << QVariantList{student("0031", "张三"), student("0031 ", " 张三", QDate(1990, 1, 1))} << QStringList()
        << QStringList{"", "与第 2 行重复"} << QStringList{"0031|张三|1986-03-04|310000| "} << QStringList()
        << QStringList();
    // An unknown column and a second 学号 column are listed under unknown, and the absent 民族 column
    // is listed under missing and makes every row lack that field.
    QTest::newRow("columns unknown, missing, in any order")
        << Archive << QStringList{"电话号码"} + without(students, "民族") + QStringList{"学号"}
        << QVariantList{student("0031", "张三")} << QStringList() << QStringList{"缺少必填内容：民族"} << QStringList()
        << QStringList{"电话号码", "学号（重复的列）"} << QStringList{"民族"};
    // The existing 0031|张三 makes the first row a duplicate; " 0031" does not match it and is
    // stored exactly as typed, and "优" is kept as the score text.
    QTest::newRow("grade: number taken as typed") << Grades << grades
        << QVariantList{grade("0031", QDate(2005, 6, 30), 90.0), grade(" 0031", "2005/6/30", "优")}
        << QStringList{"0031|张三"} << QStringList{"该学生成绩已经存在", ""}
        << QStringList{" 0031|2005-06-30|优|<NULL>"} << QStringList() << QStringList();
    // A computed score reads as the spreadsheet shows it.
    QTest::newRow("grade: empty score, impossible date") << Grades << grades
        << QVariantList{grade("0032", "2005-06-31", ""), grade("0033", QDate(2005, 6, 30), (0.1 + 0.2) * 100)}
        << QStringList() << QStringList{"缺少必填内容：科目分数；日期无效：考试时间", ""}
        << QStringList{"0033|2005-06-30|30|<NULL>"}
        << QStringList() << QStringList();
}

void TestExchange::importVerdicts()
{
    QFETCH(QString, table);
    QFETCH(QStringList, header);
    QFETCH(QVariantList, records);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, verdicts);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, unknown);
    QFETCH(QStringList, missing);

    TestDb fixture;
    // Existing rows get only a number and a name, which is all the duplicate check compares.
    for (const QString &key : existing)
        fixture.insert(table, {{"学号", key.section('|', 0, 0)}, {"姓名", key.section('|', 1)}});
    QTemporaryDir dir;
    const QString path = dir.filePath("导入.xlsx");
    writeXlsx(path, sheetOf(header, records));
    QString error;
    const std::optional<QList<SheetRow>> sheet = readSheet(path, &error);
    QVERIFY2(sheet, qPrintable(error));

    const ImportTarget &target = table == Archive ? archive::importTarget() : grades::importTarget();
    const ImportPlan plan = planImport(target, *sheet).value();
    QStringList seen;
    for (const ImportRow &row : plan.rows)
        seen << row.verdict;
    QCOMPARE(seen, verdicts);
    QCOMPARE(plan.unknown, unknown);
    QCOMPARE(plan.missing, missing);

    // takenMeanwhile stays empty because nothing else writes between planning and storing.
    const StoreResult result = storeReady(target, plan, "导入.xlsx");
    QCOMPARE(result.stored, int(stored.size()));
    QCOMPARE(result.takenMeanwhile, QList<int>());
    // One entry for the whole import, none when nothing was stored: the file, and the key of
    // every row it added, in order.
    const QString added = table == Archive
        ? "select 学号, 姓名, 出生年月, 邮政编码, 备注 from 学生档案 where id > ? order by id"
        : "select 学号, 考试时间, 科目分数, 备注 from 成绩表 where id > ? order by id";
    // The existing rows were inserted first, so the rows this import added are those whose id is
    // past their count.
    const QList<QStringList> addedRows = fixture.rows(added, {existing.size()});
    const QList<QStringList> entries = fixture.rows("select 操作, 表名, 关键字, 修改后 from 操作记录");
    QCOMPARE(entries.size(), stored.isEmpty() ? 0 : 1);
    if (!stored.isEmpty()) {
        // The entry records the action, the table and the file name; its after-text opens with the
        // count and then gives one line per added row, in order, each starting with that row's
        // number.
        QCOMPARE(entries.at(0).mid(0, 3), (QStringList{"导入表格", table, "文件：导入.xlsx"}));
        const QStringList lines = entries.at(0).at(3).split('\n');
        QCOMPARE(lines.value(0), QStringLiteral("导入 %1 行：").arg(stored.size()));
        QCOMPARE(lines.size(), addedRows.size() + 1);
        for (int i = 0; i < addedRows.size(); ++i)
            QVERIFY2(lines.at(i + 1).startsWith("学号：" + addedRows.at(i).at(0) + "；"), qPrintable(lines.at(i + 1)));
    }
    QCOMPARE(joined(addedRows), stored);
}

void TestExchange::importStoresAllOrNothing()
{
    TestDb fixture;
    fixture.insert(Archive, {{"学号", "0001"}, {"姓名", "老生"}});
    // The engine refuses the third row.
    TestDb::refuseInserts(Archive, "学号", "0033");
    const QStringList header = schema::fieldsOf(Archive);
    // The sheet is built as text cells in memory, with no file in between.
    const ImportPlan plan = planImport(archive::importTarget(), [&] {
        QList<SheetRow> sheet;
        for (const QVariantList &values :
             sheetOf(header, {student("0031", "张三", "1986-03-04"), student("0032", "李四", "1986-03-04"),
                              student("0033", "王五", "1986-03-04")})) {
            SheetRow row;
            for (const QVariant &value : values) {
                Cell cell;
                cell.kind = Cell::Text;
                cell.text = value.toString();
                row << cell;
            }
            sheet << row;
        }
        return sheet;
    }()).value();
    QCOMPARE(plan.readyCount(), 3);
    // The throw must undo the first two rows as well: only the earlier 0001 remains, and no audit
    // entry is written.
    QVERIFY_THROWS_EXCEPTION(DbError, storeReady(archive::importTarget(), plan, "导入.xlsx"));
    QCOMPARE(fixture.rows("select 学号 from 学生档案"), QList<QStringList>{{"0001"}});
    QCOMPARE(fixture.count(schema::AuditLog), 0);
}

void TestExchange::importCommand_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("added");
    QTest::addColumn<QStringList>("prompts");

    // Five data lines in the file, but the all-comma line counts as empty and is not read, so
    // there are four rows: three imported, one skipped.
    const QStringList result{"读取 4 行，导入 3 行，跳过 1 行。"};
    QTest::newRow("UTF-8, imported") << "UTF-8" << "importRows" << 3 << result;
    QTest::newRow("GB18030, imported") << "GB18030" << "importRows" << 3 << result;
    QTest::newRow("cancelled") << "UTF-8" << "cancel" << 0 << QStringList();
}

void TestExchange::importCommand()
{
    QFETCH(QString, encoding);
    QFETCH(QString, button);
    QFETCH(int, added);
    QFETCH(QStringList, prompts);

    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    QTemporaryDir dir;
    chooser.answer = dir.filePath("新生.csv");
    const QString text = "姓名,学号,年级,专业,性别,出生年月,民族,籍贯,政治面貌,家庭地址,邮政编码,联系电话,入学时间,备注,班主任\r\n"
                         "张三,0031,2004,计算机,男,1986/3/4,汉,浙江,团员,\"杭州市文一路 1 号, 3 幢\",310000,0571-1,2004-09-01,,李\r\n"
                         "李四,0032,2004,计算机,女,1986-02-30,汉,浙江,团员,杭州,310000,0571-2,2004-09-01,,李\r\n"
                         ",,,,,,,,,,,,,,\r\n"
                         "王五,0033,2004,计算机,男,1986-5-6,回,浙江,党员,杭州,310000,0571-3,2004-09-01,班长,李\r\n"
                         "赵六,0034,2004,计算机,男,1986-5-6,汉,浙江,无,杭州,310000,0571-4,2004-09-01,,李\r\n";
    // The UTF-8 file carries a byte order mark and the GB18030 one none; both must be read to the
    // same rows.
    writeText(chooser.answer, encoding == "UTF-8" ? QByteArray("\xEF\xBB\xBF") + text.toUtf8()
                                                  : QByteArray(QStringEncoder("GB18030").encode(text)));

    QStringList shownVerdicts;
    QString summary;
    // The callback sees the preview screen before any button is pressed; the result compared is
    // the preview's class name and window title.
    const QStringList seen = runCommand("Mun_ImportDangA", [&](QWidget *screen) {
        summary = control<QLabel>(screen, "summary")->text();
        const QAbstractItemModel *rows = control<QTableView>(screen, "rows")->model();
        for (int r = 0; r < rows->rowCount(); ++r)
            shownVerdicts << rows->index(r, 0).data().toString() + ':' + rows->index(r, 1).data().toString() + ':'
                                 + rows->index(r, 3).data().toString();
        press(screen, button);
    });
    QCOMPARE(seen, (QStringList{"exchange::ImportPreview", "从表格导入档案"}));
    QCOMPARE(chooser.titles, QStringList{"从表格导入档案"});
    QCOMPARE(summary, QString("文件：新生.csv\n共 4 行：可导入 3 行，将跳过 1 行。\n未识别的列（已忽略）：班主任"));
    // File row numbers are kept, so the empty row 4 leaves a gap between 3 and 5.
    QCOMPARE(shownVerdicts, (QStringList{"2:可导入:0031", "3:日期无效：出生年月:0032", "5:可导入:0033", "6:可导入:0034"}));
    QCOMPARE(prompter.texts(), prompts);
    const QList<QStringList> rows = fixture.rows("select 学号, 出生年月, 家庭地址, 备注 from 学生档案 order by id");
    QCOMPARE(rows.size(), added);
    // The quoted address keeps its comma, and the empty remark is stored as a single space.
    if (added)
        QCOMPARE(rows.first(), (QStringList{"0031", "1986-03-04", "杭州市文一路 1 号, 3 幢", " "}));
}

void TestExchange::importRefusesWhatItCannotRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // its start
    QTest::addColumn<QString>("title");

    // An .xlsx name on text content, an unsupported extension, a header naming no known field, and
    // a header with no data.
    QTest::newRow("not a workbook") << "档案.xlsx" << QByteArray("学号,姓名") << "无法读取文件：档案.xlsx\n文件内容无法识别"
                                    << "错误";
    QTest::newRow("not a spreadsheet") << "档案.txt" << QByteArray("学号,姓名") << "无法读取文件：档案.txt\n只能读取"
                                       << "错误";
    QTest::newRow("no field names") << "档案.csv" << QByteArray("number,name\n0031,张三\n")
                                    << "表格的第一行应为字段名" << "从表格导入档案";
    QTest::newRow("no rows") << "档案.csv" << QByteArray("学号,姓名\n\n") << "表格中除第一行的字段名外没有数据"
                             << "从表格导入档案";
    // Neither UTF-8 nor GB18030 (a Latin-1 "é" then a comma): refused, not stored as U+FFFD.
    QTest::newRow("neither UTF-8 nor GB18030") << "档案.csv" << QByteArray("学号,姓名\n0031,Jos\xE9,\n")
                                               << "无法读取文件：档案.csv\n第 2 行有无法识别的字符" << "错误";
    QTest::newRow("marked UTF-8, but not") << "档案.csv" << QByteArray("\xEF\xBB\xBF学号,姓名\n0031,张三\n0032,\xFF\n")
                                           << "无法读取文件：档案.csv\n第 3 行有无法识别的字符" << "错误";
}

void TestExchange::importRefusesWhatItCannotRead()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(QString, title);

    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    QTemporaryDir dir;
    chooser.answer = dir.filePath(file);
    writeText(chooser.answer, content);
    // No preview is shown, one message gives the cause, and nothing is stored.
    QCOMPARE(runCommand("Mun_ImportDangA"), QStringList());
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY2(prompter.last().text.startsWith(message), qPrintable(prompter.last().text));
    QCOMPARE(prompter.last().title, title);
    QCOMPARE(fixture.count(Archive), 0);
}

void TestExchange::csvCellsNeverOpenAsFormulas_data()
{
    exportCommandRows();
}

void TestExchange::csvCellsNeverOpenAsFormulas()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    QTemporaryDir dir;
    chooser.answer = dir.filePath(file);
    // name | remark | phone, as typed into the archive screen.
    const QList<QStringList> typed = {
        {"=HYPERLINK(\"http://example.com/x?\"&A1,\"点我\")", "+1+1", "0951-1234567"},
        {"@SUM(A1:A2)", "-2+3", "-3.25"},
        {"\tcmd", "\r=1+1", "张=三"},
    };
    for (int i = 0; i < typed.size(); ++i)
        fixture.insert(Archive, {{"学号", QString::number(i)}, {"姓名", typed.at(i).at(0)}, {"备注", typed.at(i).at(1)},
                                 {"联系电话", typed.at(i).at(2)}});
    GridCommands commands;
    Frm_AddDangA screen;
    control<RecordGrid>(screen, "DataGrid1")->findChild<QAction *>(command)->trigger();
    QCOMPARE(prompter.texts(), QStringList{QString("已导出 3 行到 %1").arg(chooser.answer)});

    QString error;
    const QList<SheetRow> sheet = readSheet(chooser.answer, &error).value();
    const QStringList fields = schema::fieldsOf(Archive);
    QList<QStringList> read;
    for (int r = 1; r < sheet.size(); ++r) {
        read << QStringList{sheet.at(r).value(fields.indexOf("姓名")).display(),
                            sheet.at(r).value(fields.indexOf("备注")).display(),
                            sheet.at(r).value(fields.indexOf("联系电话")).display()};
        // In both formats every cell is text or empty: no formulas, numbers or dates.
        for (const Cell &cell : sheet.at(r))
            QVERIFY(cell.kind == Cell::Text || cell.kind == Cell::Empty);
    }
    if (command == "exportXlsx") {
        // Cells of text, never formulas: what was stored, as it was.
        QCOMPARE(read, typed);
        return;
    }
    // A leading apostrophe before what a spreadsheet would run; every other value as stored.
    QCOMPARE(read, (QList<QStringList>{
                       {"'=HYPERLINK(\"http://example.com/x?\"&A1,\"点我\")", "'+1+1", "0951-1234567"},
                       {"'@SUM(A1:A2)", "'-2+3", "-3.25"},
                       {"'\tcmd", "'\r=1+1", "张=三"},
                   }));
}

void TestExchange::openpyxlWorkbookIsReadWhole()
{
    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    // A workbook saved by the openpyxl library, which both rows must be read from whole.
    chooser.answer = QStringLiteral(TEST_DATA "/openpyxl-grades.xlsx");
    QStringList verdicts;
    runCommand("Mun_ImportChengJ", [&](QWidget *screen) {
        const QAbstractItemModel *rows = control<QTableView>(screen, "rows")->model();
        for (int r = 0; r < rows->rowCount(); ++r)
            verdicts << rows->index(r, 1).data().toString();
        press(screen, "importRows");
    });
    QCOMPARE(verdicts, (QStringList{"可导入", "可导入"}));
    QCOMPARE(prompter.texts(), QStringList{"读取 2 行，导入 2 行，跳过 0 行。"});
    // The score 88.5 keeps its fraction, and the empty remark of the second row is stored as a
    // single space.
    QCOMPARE(joined(fixture.rows("SELECT 学号, 年级, 学期, 考试时间, 考试地点, 科目分数, 备注 FROM 成绩表 ORDER BY id")),
             (QStringList{"2004001|2004|2005-02-20|2005-06-30|301|90|20240101",
                          "2004002|2004|2005-02-20|2005-06-30|301|88.5| "}));
}

namespace {

// Sets what the local and the central header of the part `name` in the zip file `zip`
// say it holds inflated.
void declareInflatedSize(QByteArray &zip, const QByteArray &name, quint32 size)
{
    int patched = 0;
    // In a zip local header the inflated size is at offset 22 and the name at 30; in a central
    // directory header they are at 24 and 46.
    for (const auto &[signature, sizeAt, nameAt] : {std::tuple{QByteArray("PK\x03\x04", 4), 22, 30},
                                                    std::tuple{QByteArray("PK\x01\x02", 4), 24, 46}}) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 1)) {
            if (zip.mid(at + nameAt, name.size()) != name)
                continue;
            for (int i = 0; i < 4; ++i)
                zip[at + sizeAt + i] = char((size >> (8 * i)) & 0xFF);
            ++patched;
        }
    }
    // The part must have been found in exactly one local and one central header.
    QCOMPARE(patched, 2);
}

// A part of `size` zero bytes, given a block at a time: never held whole.
struct Zeros
{
    zip_uint64_t size;
    // Bytes still to give; reset on each open, so the source can be read more than once.
    zip_uint64_t left = 0;
};

// A libzip source callback: a read gives up to `length` zeros from what is left, the stat reports
// the full size, and the free command deletes the Zeros allocated in addZeros.
zip_int64_t giveZeros(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *zeros = static_cast<Zeros *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        zeros->left = zeros->size;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t given = std::min(length, zeros->left);
        std::memset(data, 0, given);
        zeros->left -= given;
        return zip_int64_t(given);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->size = zeros->size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_FREE:
        delete zeros;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
        return -1;
    }
}

// Adds to the zip file `path` a part of zeros for each size in MB, "xl/media/zerosN.bin",
// deflated to about a thousandth of it.
void addZeros(const QString &path, const QList<int> &megabytes)
{
    if (megabytes.isEmpty())
        return;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), 0, nullptr);
    QVERIFY(archive);
    for (int i = 0; i < megabytes.size(); ++i) {
        // Megabytes shifted by 20 bits give bytes: 100 becomes 104857600.
        zip_source_t *source = zip_source_function(archive, &giveZeros, new Zeros{zip_uint64_t(megabytes[i]) << 20});
        const QByteArray name = "xl/media/zeros" + QByteArray::number(i + 1) + ".bin";
        const zip_int64_t added = zip_file_add(archive, name.constData(), source, 0);
        QVERIFY(added >= 0);
        QCOMPARE(zip_set_file_compression(archive, zip_uint64_t(added), ZIP_CM_DEFLATE, 1), 0);
    }
    // libzip reads the sources and writes the new parts only when the archive is closed.
    QCOMPARE(zip_close(archive), 0);
}

} // namespace

void TestExchange::zipSizesAreNotTrusted_data()
{
    QTest::addColumn<quint32>("declared"); // 0: as written
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("zeros"); // parts of zeros added, in MB
    QTest::addColumn<QString>("message");

    // Left untouched, 20000 rows must read back whole, the last with number 19999.
    QTest::newRow("as written") << quint32(0) << 20000 << QList<int>() << "";
    // 5 KB on disk; before, the whole claim was allocated and read as importable rows.
    QTest::newRow("headers claim a 4 GB sheet") << quint32(4000000000u) << 20 << QList<int>()
        << "其中的 xl/worksheets/sheet1.xml 解压后有 3815 MB，表格文件解压后最多可以有 256 MB。";
    // The claim is 4096 bytes, but the 20000-row sheet inflates past it, so reading stops there.
    QTest::newRow("inflates to more than it claims") << quint32(4096) << 20000 << QList<int>()
        << "其中的 xl/worksheets/sheet1.xml 解压后比记录的 4096 字节更大，文件可能是恶意构造的。";
    // 300 KB on disk, each part below the cap and honest about its size; refused before any
    // is inflated.
    QTest::newRow("parts together over the cap") << quint32(0) << 20 << QList<int>{100, 100, 100}
        << "其中的 xl/media/zeros3.bin 解压后有 100 MB，表格文件解压后最多可以有 256 MB。";
}

void TestExchange::zipSizesAreNotTrusted()
{
    QFETCH(quint32, declared);
    QFETCH(int, rows);
    QFETCH(QList<int>, zeros);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("成绩.xlsx");
    QList<QVariantList> sheet{{"学号", "姓名"}};
    for (int r = 0; r < rows; ++r)
        sheet << QVariantList{QString::number(r), "张三"};
    writeXlsx(path, sheet);
    // The zeros are added before patching, so the rewritten bytes are those of the finished
    // archive.
    addZeros(path, zeros);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray zip = file.readAll();
    if (declared)
        declareInflatedSize(zip, "xl/worksheets/sheet1.xml", declared);
    file.seek(0);
    // Patching does not change the length, so writing the bytes back over the file from the start
    // replaces it exactly.
    file.write(zip);
    file.close();

    QString error;
    const std::optional<QList<SheetRow>> read = readSheet(path, &error);
    if (message.isEmpty()) {
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->size(), rows + 1);
        QCOMPARE(read->last().value(0).display(), QString::number(rows - 1));
        return;
    }
    QVERIFY(!read);
    QCOMPARE(error, message);
}

void TestExchange::rowAddedAfterThePreviewIsSkipped()
{
    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    QTemporaryDir dir;
    chooser.answer = dir.filePath("新生.xlsx");
    const QStringList header = schema::fieldsOf(Archive);
    writeXlsx(chooser.answer, sheetOf(header, {student("0031", "张三"), student("0032", "李四"), student("0033", "王五")}));
    runCommand("Mun_ImportDangA", [&](QWidget *screen) {
        QCOMPARE(control<QPushButton>(screen, "importRows")->text(), QString("导入 3 行"));
        // Meanwhile a colleague enters one of them on another PC.
        const QString name = QStringLiteral("colleague");
        {
            // A second connection stands for another PC; the block ends its QSqlDatabase handle
            // before removeDatabase, as Qt requires.
            QSqlDatabase other = fixture.otherConnection(name);
            QSqlQuery insert(other);
            insert.prepare("INSERT INTO 学生档案 (学号, 姓名) VALUES (?, ?)");
            insert.addBindValue("0032");
            insert.addBindValue("李四");
            QVERIFY(insert.exec());
            other.close();
        }
        QSqlDatabase::removeDatabase(name);
        press(screen, "importRows");
    });
    QCOMPARE(prompter.texts(),
             QStringList{"读取 3 行，导入 2 行，跳过 1 行。\n其中第 3 行在预览之后已有相同的记录，没有导入。"});
    QCOMPARE(joined(fixture.rows("SELECT 学号, 姓名 FROM 学生档案 ORDER BY 学号, id")),
             (QStringList{"0031|张三", "0032|李四", "0033|王五"}));
}

void TestExchange::longImportShowsProgressAndCanBeCancelled_data()
{
    QTest::addColumn<QString>("stage"); // the progress label's start when cancelled
    QTest::newRow("reading") << "正在读取第 ";
    QTest::newRow("checking") << "正在检查第 ";
}

void TestExchange::longImportShowsProgressAndCanBeCancelled()
{
    QFETCH(QString, stage);
    TestDb fixture;
    FakePrompter prompter;
    FakeChooser chooser;
    QTemporaryDir dir;
    chooser.answer = dir.filePath("新生.csv");
    QByteArray text = "学号,姓名\n";
    // Three times ProgressFromRows rows, enough for the progress window to appear both while
    // reading and while checking.
    const int rows = 3 * int(ui::ProgressFromRows);
    for (int r = 0; r < rows; ++r)
        text += QByteArray::number(r) + ",学生\n";
    writeText(chooser.answer, text);

    QStringList seen;
    QTimer poll;
    // Records the label of each visible progress dialog not yet cancelled and cancels it at the
    // wanted stage; if the preview opens instead, it is recorded and closed.
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<QProgressDialog *>(widget);
            if (progress && progress->isVisible() && !progress->wasCanceled()) {
                seen << progress->labelText();
                if (progress->labelText().startsWith(stage))
                    progress->cancel();
            }
            if (widget->objectName() == "ImportPreview" && widget->isVisible()) {
                seen << "preview";
                widget->close();
            }
        }
    });
    poll.start(1);
    runImport(archive::importTarget());
    poll.stop();
    // The last label seen must be the one of the stage cancelled, with no message shown and
    // nothing stored.
    QVERIFY2(!seen.isEmpty() && seen.last().startsWith(stage), qPrintable(seen.join('\n')));
    if (stage.startsWith("正在检查"))
        QVERIFY2(seen.last().endsWith(QString("共 %1 行").arg(rows)), qPrintable(seen.last()));
    QCOMPARE(prompter.shown().size(), 0);
    QCOMPARE(fixture.count(Archive), 0);
}

void TestExchange::commandsWithoutTheSpreadsheetModule_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message"); // with <path> and <module> for the chosen file and the module's

    // <module> and <path> are replaced by native paths before the comparison.
    const QString missing = "\n找不到读写表格文件所需的文件 <module>，请重新安装 Morvane。";
    QTest::newRow("import .xlsx") << "Mun_ImportDangA" << "新生.xlsx" << "无法读取文件：新生.xlsx" + missing;
    QTest::newRow("import .csv") << "Mun_ImportDangA" << "新生.csv" << "无法读取文件：新生.csv" + missing;
    QTest::newRow("export .xlsx") << "exportXlsx" << "档案.xlsx" << "无法写入文件：<path>" + missing;
    // Written without the module's libraries.
    QTest::newRow("export .csv") << "exportCsv" << "档案.csv" << "已导出 1 行到 <path>";
}

// The program starts without the module; only the commands that need it say it is missing,
// and leave the database and the folder as they were.
void TestExchange::commandsWithoutTheSpreadsheetModule()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QString, message);

    TestDb fixture;
    fixture.insert(Archive, {{"学号", "0001"}, {"姓名", "张三"}});
    FakePrompter prompter;
    FakeChooser chooser;
    QTemporaryDir dir;
    chooser.answer = dir.filePath(file);
    // Import commands are menu commands named "Mun_…"; the export commands are grid actions.
    const bool importing = command.startsWith("Mun_");
    if (importing && file.endsWith(".xlsx"))
        writeXlsx(chooser.answer, {{"学号", "姓名"}, {"0031", "李四"}});
    else if (importing)
        writeText(chooser.answer, "学号,姓名\n0031,李四\n");
    const QStringList before = folderContents(dir.path());

    QString moduleFile;
    {
        // The module is missing only within this block; folder() is where the program looks for
        // it, which names the file in the expected message.
        const ModuleMissing missing("libmorvane_sheets.so");
        moduleFile = QDir::toNativeSeparators(QDir(missing.folder()).filePath("libmorvane_sheets.so"));
        if (importing) {
            QCOMPARE(runCommand(command), QStringList());
        } else {
            GridCommands commands;
            Frm_AddDangA screen;
            control<RecordGrid>(screen, "DataGrid1")->findChild<QAction *>(command)->trigger();
        }
    }
    message.replace("<path>", QDir::toNativeSeparators(chooser.answer)).replace("<module>", moduleFile);
    QCOMPARE(prompter.texts(), QStringList{message});
    QCOMPARE(fixture.rows("select 学号, 姓名 from 学生档案"), (QList<QStringList>{{"0001", "张三"}}));
    // CSV export writes its file without the module; in every other case the folder keeps its
    // former files and bytes.
    if (command == "exportCsv")
        QCOMPARE(readBack(chooser.answer, 2), (QStringList{"学号|姓名", "0001|张三"}));
    else
        QCOMPARE(folderContents(dir.path()), before);
}

QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"
