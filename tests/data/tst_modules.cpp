/*
 * Runs each of the program's modules and its helper program on one real task, as the built program
 * finds them. A spreadsheet is written and read back in both xlsx and csv, and a PDF drawn with
 * Qt's QPdfWriter gets its text layer rewritten into a second file. A server settings string is
 * parsed by libpq, both well-formed and with an unclosed quote, and an old Jet database file is
 * opened through the helper and one table read. Every test works in its own temporary folder or on
 * a fixed data file, so the tests share no state and may run in any order.
 */
#include "engine/dberror.h"
#include "engine/server.h"
#include "exchange/sheetreader.h"
#include "exchange/sheetwriter.h"
#include "legacy/jetfile.h"
#include "legacy/oldsource.h"
#include "reports/pdftext.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

// The modules and the helper program as the program itself finds them: this test runs beside
// the program in the build tree and, unlike the other tests, keeps the program's own lookup
// (it is not linked with support/buildtree.cpp). Each does one real piece of work, so that a
// module that fails to load or to work fails here.
class TestModules : public QObject
{
    Q_OBJECT

private slots:
    void spreadsheetsAreWrittenAndRead_data();
    void spreadsheetsAreWrittenAndRead();
    void pdfTextLayerIsRepaired();
    void serverSettingsAreReadByLibpq();
    void oldFileIsReadByTheHelper();
};

// The file names hold non-ASCII characters, so both the write and the read go through such a path.
void TestModules::spreadsheetsAreWrittenAndRead_data()
{
    QTest::addColumn<exchange::Format>("format");
    QTest::addColumn<QString>("file");

    QTest::newRow("xlsx") << exchange::Format::Xlsx << "学生.xlsx";
    QTest::newRow("csv") << exchange::Format::Csv << "学生.csv";
}

void TestModules::spreadsheetsAreWrittenAndRead()
{
    QFETCH(exchange::Format, format);
    QFETCH(QString, file);

    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    const QList<QStringList> rows{{"0031", "李四"}, {"0032", "王五"}};
    // Indexes `rows` for the row callback, which fills `cells` and returns true while rows are
    // left; with two rows it answers true, true, then false, and the false ends the writing.
    qsizetype next = 0;
    const exchange::WriteResult written = exchange::writeSheet(
        format, path, {{"学号"}, {"姓名"}}, [&](QStringList &cells) {
            if (next == rows.size())
                return false;
            cells = rows.at(next++);
            return true;
        });
    // The reason is printed only when the outcome is not Written.
    QVERIFY2(written.outcome == exchange::WriteResult::Written, qPrintable(written.reason));

    QString error;
    // On failure readSheet gives no value and fills `error`; on success the header row comes
    // first, so `texts` ends up with three rows.
    const std::optional<QList<exchange::SheetRow>> read = exchange::readSheet(path, &error);
    QVERIFY2(read, qPrintable(error));
    QList<QStringList> texts;
    for (const exchange::SheetRow &row : *read) {
        QStringList cells;
        for (const exchange::Cell &cell : row)
            cells << cell.display();
        texts << cells;
    }
    // "0031" must come back with its leading zeros, so neither format may turn the number column
    // into a number.
    QCOMPARE(texts, (QList<QStringList>{{"学号", "姓名"}, {"0031", "李四"}, {"0032", "王五"}}));
}

void TestModules::pdfTextLayerIsRepaired()
{
    QTemporaryDir dir;
    const QString original = dir.filePath("qt.pdf");
    {
        // The writer and painter live only in this block, so the PDF is finished and closed before
        // the repair reads it.
        QPdfWriter writer(original);
        QPainter painter;
        QVERIFY(painter.begin(&writer));
        painter.drawText(QPointF(100, 100), QStringLiteral("成绩报表"));
        QVERIFY(painter.end());
    }
    const QString repaired = dir.filePath("报表.pdf");
    QString error;
    // The repaired copy goes to a second path; on failure the call returns false and puts the
    // cause in `error`.
    QVERIFY2(reports::repairTextLayer(original, repaired, &error), qPrintable(error));
    QFile file(repaired);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the PDF signature at the start of the output is checked.
    QVERIFY(file.read(5) == "%PDF-");
}

void TestModules::serverSettingsAreReadByLibpq()
{
    server::Address address;
    try {
        // The host is quoted because it holds a space, and the database name is non-ASCII.
        address = server::parse("host='/run/my server' port=5433 dbname=信息 user=clerk sslmode=disable");
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.text()));
    }
    // The last field holds the options not named by the other four, written back quoted.
    QCOMPARE(address, (server::Address{"/run/my server", "5433", "信息", "clerk", "sslmode='disable'"}));
    // libpq's own words on a text it cannot read.
    try {
        // The quote opened before the path is never closed, so parse must throw a DbError whose
        // text quotes the input before libpq's own message.
        server::parse("host='/run/my server dbname=信息");
        QFAIL("an unclosed quote was read");
    } catch (const DbError &e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("无法读取数据库服务器的设置“host='/run/my server dbname=信息”：")),
                 qPrintable(e.text()));
    }
}

void TestModules::oldFileIsReadByTheHelper()
{
    QString error;
    const std::unique_ptr<legacy::OldSource> file =
        legacy::readJetFile(QStringLiteral(TEST_DATA "/jet4-datetest.mdb"), {"DateTest"}, &error);
    QVERIFY2(file, qPrintable(error));
    QCOMPARE(file->tableNames(), QStringList{"DateTest"});
    const std::optional<legacy::OldTable> dates = file->table("DateTest", &error);
    QVERIFY2(dates, qPrintable(error));
    // The fixture's table is expected to hold six rows.
    QCOMPARE(dates->rows.size(), 6);
}

QTEST_MAIN(TestModules)
#include "tst_modules.moc"
