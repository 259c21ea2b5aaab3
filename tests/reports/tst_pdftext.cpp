/*
 * Checks that repairTextLayer turns a PDF written by Qt alone into one whose extracted text equals
 * the texts the layout placed. In Qt's own file that text reads back with CJK radicals. The
 * repaired file must also stay valid, keep its pages and fonts, and grow by at most 3%. Report
 * cases go through RepairedReport, which lays out, paints with writeQtPdf and repairs. Hand-built
 * qpdf files from writeMappedPdf cover each ToUnicode map form, and damaged inputs cover refusal.
 * Every result is read back by running pdftotext, pdffonts, pdfinfo and qpdf through run, so those
 * programs must be found on the PATH.
 */
#include "tst_reports.h"

#include "reports/pdftext.h"
#include "reports/printedreports.h"
#include "reports/reportlayout.h"
#include "reports/reportpainter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>

using namespace reports;

// Both declarations let the data functions put a report definition pointer and a RowSet into QTest
// columns, and let QFETCH read them back.
Q_DECLARE_METATYPE(const ReportDefinition *)
Q_DECLARE_METATYPE(RowSet)

namespace {

// Result of one external program run. When the program cannot start, runs past the timeout or
// crashes, run returns this default: exit code -1 and both texts empty.
struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to 60 seconds and decodes both outputs as UTF-8. Callers get no error of their own,
// only the -1 and empty texts of the default ToolRun.
ToolRun run(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    // A program that fails to start also makes waitForFinished return false, so it lands in the
    // same default result.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// -layout keeps each text at its place on the line, and "-" sends the text to standard output. The
// result is empty when pdftotext could not run.
QString pdfText(const QString &path)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}).out;
}

// The texts of a pdftotext -layout page, line by line and left to right: columns stand at
// least two spaces apart.
QStringList cellsOf(const QString &text)
{
    // \s also matches a newline, so a line end plus the next line's indent is one split. Form
    // feeds end pages. A single space keeps "Class A" or "Li Lei" in one cell, while "2004
    // 人工智能\n" gives the cells 2004 and 人工智能.
    return text.split(QRegularExpression(QStringLiteral("\\s{2,}|[\\n\\f]")), Qt::SkipEmptyParts);
}

// What the layout placed, in the same order.
QStringList placedTexts(const LaidOutReport &layout)
{
    QStringList texts;
    for (int p = 0; p < layout.pageCount(); ++p) {
        // The items are copied, so sorting leaves the layout's page untouched.
        QList<TextItem> items = layout.page(p).items;
        // Sorts top to bottom, then left to right, the order pdftotext reads lines in. Being
        // stable, items at the same point keep their layout order.
        std::stable_sort(items.begin(), items.end(), [](const TextItem &a, const TextItem &b) {
            return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
        });
        for (const TextItem &item : items) {
            // Empty items put no text in the PDF, and cellsOf drops empty cells, so both lists
            // skip them.
            if (!item.text.isEmpty())
                texts << item.text;
        }
    }
    return texts;
}

bool holdsRadicals(const QString &text)
{
    // U+2E80 to U+2FDF spans the CJK Radicals Supplement and Kangxi Radicals blocks. Surrogate
    // code units lie outside it, so a character beyond U+FFFF never counts.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF; });
}

// A report as Qt's PDF writer alone writes it, before any repair.
bool writeQtPdf(const LaidOutReport &layout, const QString &path)
{
    QPdfWriter writer(path);
    // The page layout comes from the laid-out report's paper, so the PDF pages match the layout's
    // pages.
    writer.setPageLayout(fullPageLayout(layout.paper));
    QPainter painter;
    // Returns false before painting if the painter cannot start on the writer. Otherwise end()
    // tells whether the file was finished.
    if (!painter.begin(&writer))
        return false;
    paintReport(layout, painter, writer);
    return painter.end();
}

// A report as Qt writes it, and the same file after the repair.
struct RepairedReport
{
    // Members are built in declaration order: dir, layout, then the two paths inside dir. So the
    // body writes into a live directory with a finished layout. The repair is attempted only when
    // Qt's file was written, and it records any reason in error.
    RepairedReport(const ReportDefinition &definition, const RowSet &rows)
        : layout(layoutReport(definition, rows, a4Paper()))
    {
        written = writeQtPdf(layout, original);
        repaired = written && repairTextLayer(original, output, &error);
    }

    // Owns both files and removes them when the report goes out of scope.
    QTemporaryDir dir;
    LaidOutReport layout;
    QString original = dir.filePath(QStringLiteral("qt.pdf"));
    // A non-ASCII name, so every repair writes to a path outside ASCII.
    QString output = dir.filePath(QStringLiteral("报表.pdf"));
    QString error;
    bool written = false;
    bool repaired = false;
};

// name type encoding emb sub uni, without the object number, which a rewrite may change.
QStringList fontsOf(const QString &path)
{
    QStringList fonts;
    // mid(2) drops pdffonts' header line and its dashed rule. A file pdffonts cannot read gives no
    // lines and so an empty list.
    const QStringList lines = run(QStringLiteral("pdffonts"), {path}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(2))
        fonts << line.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 6).join(QLatin1Char(' '));
    return fonts;
}

// Reads the "Pages:" line from pdfinfo. It returns -1 when that line is absent, and -1 never
// equals a layout's page count.
int pagesOf(const QString &path)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {path}).out);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// A one-page PDF whose only font has a ToUnicode map of these entries and shows these
// one-byte codes. Returns the map as written.
std::string writeMappedPdf(const QString &path, const std::string &entries, const std::string &codes)
{
    // A complete ToUnicode CMap with a one-byte code space <00> to <FF>. The caller's bfchar or
    // bfrange blocks go between the code space and endcmap.
    const std::string map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                            "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n" +
                            entries + "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    // The font is a Type1 Helvetica with no font file, so pdftotext can only learn each byte's
    // text from the ToUnicode map.
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, map));
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] /Resources << /Font << >> >> >>"));
    page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "BT /F1 24 Tf 72 720 Td (" + codes + ") Tj ET"));
    // false appends the page after any existing pages rather than before them.
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    const QByteArray file = QFile::encodeName(path); // the writer keeps the pointer until write()
    QPDFWriter writer(pdf, file.constData());
    writer.write();
    // Returned so a caller can compare the map after the repair byte for byte.
    return map;
}

// Reads back the ToUnicode stream of /F1 on the first page. getStreamData returns the decoded
// data, so a stream the writer compressed still compares with the text written.
std::string mapOfFirstFont(const QString &path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    QPDFObjectHandle map = QPDFPageDocumentHelper(pdf).getAllPages().front().getObjectHandle().getKey("/Resources")
                               .getKey("/Font").getKey("/F1").getKey("/ToUnicode");
    const std::shared_ptr<Buffer> data = map.getStreamData();
    return std::string(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
}

// A one-row class report PDF as bytes, or an empty array if writing or reading failed. The
// temporary directory and its file are gone on return, and only the bytes remain.
QByteArray classReportPdf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    RowSet rows;
    rows.fields = {"年级", "专业", "人数", "辅导员", "备注"};
    rows.append({"2004", "人工智能", 45, "高老师", "马一立"});
    if (!writeQtPdf(layoutReport(Dat_Class(), rows, a4Paper()), path))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestReports::repairedPdfGivesBackThePlacedTexts_data()
{
    QTest::addColumn<const ReportDefinition *>("definition");
    QTest::addColumn<RowSet>("rows");

    // 人 工 高 老 马 一 立 长 大 share their glyph with a radical, 𠘨 with one whose ideograph
    // lies beyond U+FFFF; 智 能 师 数 and the ASCII text with none.
    RowSet classes;
    classes.fields = {"年级", "专业", "人数", "辅导员", "备注"};
    classes.append({"2004", "人工智能", 45, "高老师", "马一立"});
    classes.append({"一", "长", "高", "马", "老师"});
    // Mixes ASCII cells, a text that looks like a column name in a data cell, and the character
    // beyond U+FFFF.
    classes.append({"2005", "Class A", "人数", "Tutor", "𠘨"});
    QTest::newRow("class report") << &Dat_Class() << classes;

    // Thirty pages, each name and major on every one of them.
    RowSet grades;
    grades.fields = {"学号", "姓名", "专业", "考试科目", "课程性质", "科目分数"};
    const QStringList names = {"高老师", "马一立", "长江", "Li Lei"};
    // 1070 rows. Student numbers are "2004" plus r padded to four digits, so r = 7 gives 20040007.
    // Names cycle every four rows, majors alternate, and scores run 40 to 99.
    for (int r = 0; r < 1070; ++r)
        grades.append({QStringLiteral("2004%1").arg(r, 4, 10, QLatin1Char('0')), names.at(r % names.size()),
                       r % 2 ? "人工智能" : "大数据", "高等数学", "必修", 40 + r % 60});
    QTest::newRow("grade report, 30 pages") << &Dat_ChengJ() << grades;

    // The test below still requires radicals in Qt's file here, so the captions and the no-rows
    // text alone must carry such characters.
    RowSet none;
    none.fields = grades.fields;
    QTest::newRow("no rows") << &Dat_ChengJ() << none;
}

void TestReports::repairedPdfGivesBackThePlacedTexts()
{
    QFETCH(const ReportDefinition *, definition);
    QFETCH(RowSet, rows);

    const RepairedReport report(*definition, rows);
    QVERIFY(report.written);
    QVERIFY2(report.repaired, qPrintable(report.error));
    const QStringList placed = placedTexts(report.layout);

    // Qt's own file reads back radicals: the comparison below would catch them.
    const QString before = pdfText(report.original);
    QVERIFY2(holdsRadicals(before), qPrintable(before));
    // With radicals read back, Qt's cells cannot equal the placed texts, so the final comparison
    // has something to prove.
    QVERIFY(cellsOf(before) != placed);
    // Every PDF the program writes goes through the repair.
    const QString exported = report.dir.filePath(QStringLiteral("导出.pdf"));
    // writePdf is the export used by the program itself. Its text must match the repaired file's
    // text, not Qt's.
    QVERIFY(writePdf(report.layout, exported));
    QCOMPARE(pdfText(exported), pdfText(report.output));

    const QString after = pdfText(report.output);
    QVERIFY2(!holdsRadicals(after), qPrintable(after));
    // Cell by cell and in reading order, the repaired text equals what the layout placed, on every
    // page.
    QCOMPARE(cellsOf(after), placed);
}

void TestReports::repairedPdfStaysWhole_data()
{
    // Runs the same three reports through the integrity checks.
    repairedPdfGivesBackThePlacedTexts_data();
}

void TestReports::repairedPdfStaysWhole()
{
    QFETCH(const ReportDefinition *, definition);
    QFETCH(RowSet, rows);

    const RepairedReport report(*definition, rows);
    QVERIFY2(report.repaired, qPrintable(report.error));
    // Qt's own page count is checked first, so a later mismatch belongs to the repair.
    QCOMPARE(pagesOf(report.original), report.layout.pageCount());

    const ToolRun check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), report.output});
    // qpdf --check must exit with 0 and print nothing on standard error. Its output is shown when
    // this fails.
    QVERIFY2(check.exitCode == 0 && check.err.isEmpty(), qPrintable(check.out + check.err));
    QVERIFY2(check.out.contains(QStringLiteral("No syntax or stream encoding errors found")), qPrintable(check.out));

    QCOMPARE(pagesOf(report.output), report.layout.pageCount());
    const QStringList fonts = fontsOf(report.output);
    QVERIFY(!fonts.isEmpty());
    QCOMPARE(fonts, fontsOf(report.original)); // still embedded, still with a map

    const qint64 size = QFileInfo(report.output).size();
    const qint64 original = QFileInfo(report.original).size();
    // Integer arithmetic: a 100000-byte original allows at most 103000 bytes. For very small files
    // the 3% rounds down.
    QVERIFY2(size <= original * 103 / 100, qPrintable(QStringLiteral("%1 -> %2 bytes").arg(original).arg(size)));
}

void TestReports::everyFormOfMapIsRepaired_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QByteArray>("codes");
    QTest::addColumn<QString>("text");

    // Code a maps to the radical U+2F00, which reads back as the ideograph 一. Code b maps to A,
    // which passes unchanged.
    QTest::newRow("single codes") << QByteArray("2 beginbfchar\n<61> <2F00>\n<62> <0041>\nendbfchar") << QByteArray("ab")
                                  << QStringLiteral("一A");
    // Codes a to d take U+2F00 onwards in turn, and each of the four radicals reads back as its
    // ideograph.
    QTest::newRow("range from a start value") << QByteArray("1 beginbfrange\n<61> <64> <2F00>\nendbfrange")
                                              << QByteArray("abcd") << QStringLiteral("一丨丶丿");
    // The array gives each code its own value: two radicals around a plain A.
    QTest::newRow("range with an array") << QByteArray("1 beginbfrange\n<61> <63> [<2F08> <0041> <2EE2>]\nendbfrange")
                                         << QByteArray("abc") << QStringLiteral("人A马");
    // The ideograph equivalent to U+2E87 lies beyond U+FFFF, so its text must come back as a
    // surrogate pair.
    QTest::newRow("beyond U+FFFF") << QByteArray("1 beginbfchar\n<61> <2E87>\nendbfchar") << QByteArray("a")
                                   << QStringLiteral("𠘨");
    // One code maps to four characters written as UTF-16 units, one of them already a surrogate
    // pair. Only the two radicals among them change.
    QTest::newRow("several characters a code")
        << QByteArray("1 beginbfchar\n<61> <2F080041D841DE282F00>\nendbfchar") << QByteArray("a")
        << QStringLiteral("人A𠘨一");
    // U+2E80 has no equivalent ideograph: it stays.
    QTest::newRow("blocks of both kinds")
        << QByteArray("1 beginbfchar\n<61> <2F3C>\nendbfchar\n2 beginbfrange\n<62> <63> <0041>\n<64> <65> <2E80>\nendbfrange")
        << QByteArray("abcde") << QStringLiteral("心AB⺀厂");
}

void TestReports::everyFormOfMapIsRepaired()
{
    QFETCH(QByteArray, entries);
    QFETCH(QByteArray, codes);
    QFETCH(QString, text);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.pdf"));
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    // The returned map is not needed here; only the text read back is compared.
    writeMappedPdf(path, entries.toStdString(), codes.toStdString());
    QString error;
    QVERIFY2(repairTextLayer(path, out, &error), qPrintable(error));
    // trimmed drops the line end and form feed that pdftotext adds after the page.
    QCOMPARE(pdfText(out).trimmed(), text);
}

void TestReports::mapWithoutRadicalsIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.pdf"));
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    // The targets are U+4E00 and U+4E01, ideographs rather than radicals.
    const std::string map = writeMappedPdf(path, "1 beginbfrange\n<61> <62> <4E00>\nendbfrange", "ab");
    QString error;
    QVERIFY2(repairTextLayer(path, out, &error), qPrintable(error));
    QCOMPARE(pdfText(out).trimmed(), QStringLiteral("一丁"));
    // A map holding no radicals comes through with the same content.
    QCOMPARE(mapOfFirstFont(out), map);
}

void TestReports::whatIsNoPdfIsRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("outputFolder");
    QTest::addColumn<QString>("reason");

    // Every unreadable input must give an error beginning with this text.
    const QString unreadable = QStringLiteral("无法读取PDF文件（");
    const QByteArray pdf = classReportPdf();
    // Text that is no PDF at all.
    QTest::newRow("not a PDF") << QByteArray("学号,姓名\n2004001,张伟\n") << QString() << unreadable;
    // The file exists but holds zero bytes.
    QTest::newRow("empty file") << QByteArray("") << QString() << unreadable;
    // A null array, unlike the empty one above, makes the test write no file at all.
    QTest::newRow("no such file") << QByteArray() << QString() << unreadable;
    // The first half of a valid report, so the end of the file and its trailer are lost.
    QTest::newRow("cut short") << pdf.left(pdf.size() / 2) << QString() << unreadable;
    // Readable only by rebuilding its cross-reference table: Qt never writes that.
    QByteArray damaged = pdf.left(pdf.lastIndexOf("startxref"));
    QTest::newRow("cross-references lost") << damaged.append("startxref\n1\n%%EOF\n") << QString() << unreadable;
    // The input is valid but the output lies in a folder that does not exist. The reason is empty,
    // and any string starts with an empty one, so only a non-empty error is required.
    QTest::newRow("output folder missing") << pdf << QStringLiteral("no-such-folder") << QString(); // the system's reason
}

void TestReports::whatIsNoPdfIsRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, outputFolder);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    // A null content stands for a missing input file.
    if (!content.isNull()) {
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString out = dir.filePath(outputFolder.isEmpty() ? QStringLiteral("out.pdf") : outputFolder + "/out.pdf");
    QString error;
    // Refusal must be reported through both the result and a non-empty error.
    QVERIFY(!repairTextLayer(in, out, &error));
    QVERIFY2(error.startsWith(reason) && !error.isEmpty(), qPrintable(error));
    // Nothing is left at the output path after a refusal.
    QVERIFY(!QFileInfo::exists(out));
    // Hidden files are counted too, so no temporary file may remain beside the input. An input
    // that was never written leaves the directory empty.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), content.isNull() ? QStringList() : QStringList{"in.pdf"});
}
