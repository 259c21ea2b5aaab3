/*
 * Checks how typed money text becomes whole fen (hundredths of a yuan) and how fen are written out
 * again. read() gives either a fen value or a refusal with a message, never both; figures() prints
 * fen with two decimals; capitals() writes the capital numerals used on receipts; Sum adds fen,
 * counts the additions and records overflow. The read cases are one data table in which the
 * Refused marker separates the rows that must be accepted from those that must be refused.
 */
#include "records/money.h"

#include <QTest>

#include <limits>

// Amounts typed as text, read as whole fen; their figures and capital numerals.
namespace {
// A marker in the fen column only, never compared with a result: rows carrying it expect read() to
// give no fen and exactly the listed problem.
constexpr qint64 Refused = std::numeric_limits<qint64>::min();
}

class TestMoney : public QObject
{
    Q_OBJECT
private slots:
    void typedAmounts_data();
    void typedAmounts();
    void figuresHaveTwoDecimalsAndNoGrouping_data();
    void figuresHaveTwoDecimalsAndNoGrouping();
    void capitalNumerals_data();
    void capitalNumerals();
    void aHundredThousandTenthsAddUpExactly();
    void sumTellsWhenItNoLongerFits();
};

void TestMoney::typedAmounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("fen"); // Refused: the text is not read
    QTest::addColumn<QString>("problem");

    // 250 yuan and 50 fen make 250 × 100 + 50 = 25050 fen; a missing integer or decimal part
    // counts as zero, as ".5" and "5." show.
    QTest::newRow("plain") << "250.50" << qint64(25050) << "";
    QTest::newRow("whole") << "7050" << qint64(705000) << "";
    QTest::newRow("one decimal") << "0.1" << qint64(10) << "";
    QTest::newRow("point first") << ".5" << qint64(50) << "";
    QTest::newRow("point last") << "5." << qint64(500) << "";
    QTest::newRow("leading zeros") << "007.05" << qint64(705) << "";
    QTest::newRow("blanks around") << "  12.30\t" << qint64(1230) << "";
    // The ideographic space is trimmed like any other blank.
    QTest::newRow("ideographic blank") << "\u300012.30" << qint64(1230) << "";
    // Full-width digits, point and comma are read as their ASCII counterparts.
    QTest::newRow("full-width") << "１２３．４５" << qint64(12345) << "";
    QTest::newRow("full-width comma") << "１，２５０" << qint64(125000) << "";
    QTest::newRow("thousands") << "1,250.50" << qint64(125050) << "";
    QTest::newRow("millions") << "1,000,000" << qint64(100000000) << "";
    QTest::newRow("plus") << "+8" << qint64(800) << "";
    QTest::newRow("minus") << "-250.5" << qint64(-25050) << "";
    QTest::newRow("minus zero") << "-0" << qint64(0) << "";
    // Zeros past the second decimal are dropped, whereas the nonzero third decimal in "0.105" is
    // refused.
    QTest::newRow("zeros beyond the fen") << "12.500" << qint64(1250) << "";
    // 999999999999.99 yuan is 99999999999999 fen, which therefore must be the value of MaxFen.
    QTest::newRow("largest") << "999999999999.99" << money::MaxFen << "";

    // Empty and all-blank text share one message; most other refusals quote the text back.
    QTest::newRow("empty") << "" << Refused << "金额为空";
    QTest::newRow("blanks") << "   " << Refused << "金额为空";
    QTest::newRow("ideographs") << "一千" << Refused << "“一千”不是有效的金额";
    QTest::newRow("blank inside") << "1 000" << Refused << "“1 000”不是有效的金额";
    QTest::newRow("exponent") << "1e3" << Refused << "“1e3”不是有效的金额";
    QTest::newRow("two points") << "1.2.3" << Refused << "“1.2.3”不是有效的金额";
    QTest::newRow("sign alone") << "-" << Refused << "“-”不是有效的金额";
    QTest::newRow("two signs") << "+-5" << Refused << "“+-5”不是有效的金额";
    QTest::newRow("point alone") << "." << Refused << "“.”不是有效的金额";
    QTest::newRow("currency sign") << "¥20" << Refused << "“¥20”不是有效的金额";
    // Only ASCII and full-width decimal digits are read; digits of other scripts and digit-like
    // symbols are refused.
    QTest::newRow("other script's digits") << "٣" << Refused << "“٣”不是有效的金额";
    QTest::newRow("circled digit") << "⑩" << Refused << "“⑩”不是有效的金额";
    QTest::newRow("superscript digit") << "1²" << Refused << "“1²”不是有效的金额";
    QTest::newRow("digit with a full stop") << "⒈5" << Refused << "“⒈5”不是有效的金额";
    QTest::newRow("full-width and a look-alike") << "１０①" << Refused << "“１０①”不是有效的金额";
    // A comma is read only as a thousands separator, so "12,50" and ",500" are refused for its
    // place, while a comma after the point makes the text invalid.
    QTest::newRow("decimal comma") << "12,50" << Refused << "“12,50”的千位分隔符位置不对";
    QTest::newRow("comma first") << ",500" << Refused << "“,500”的千位分隔符位置不对";
    QTest::newRow("comma in decimals") << "1.000,5" << Refused << "“1.000,5”不是有效的金额";
    QTest::newRow("third decimal") << "0.105" << Refused << "“0.105”的小数超过两位";
    // One whole yuan past the largest amount is refused, and the message names the limit.
    QTest::newRow("too big") << "1000000000000" << Refused << "“1000000000000”超过了最大金额 999999999999.99";
    // Control and invisible format characters get a message of their own that does not quote the
    // text.
    QTest::newRow("control character") << "12\u000134" << Refused << "金额中有控制字符";
    QTest::newRow("newline inside") << "12\n34" << Refused << "金额中有控制字符";
    QTest::newRow("invisible format") << "12\u200b" << Refused << "金额中有控制字符";
    // An overlong text is refused for its length, and the message gives the character count
    // instead of quoting it.
    QTest::newRow("ten thousand characters") << QString(10000, u'9') << Refused << "金额太长（10000 个字符）";
    // A moderately long text is quoted shortened, ending with an ellipsis.
    QTest::newRow("long message text shortened") << QString(30, u'x') << Refused
                                                 << "“xxxxxxxxxxxxxxxxxxxx…”不是有效的金额";
}

void TestMoney::typedAmounts()
{
    QFETCH(QString, typed);
    QFETCH(qint64, fen);
    QFETCH(QString, problem);

    const money::Amount amount = money::read(typed);
    // A refusal must leave `fen` empty and give the exact message; an accepted row must give the
    // fen and an empty problem.
    if (fen == Refused) {
        QVERIFY(!amount.fen);
        QCOMPARE(amount.problem, problem);
    } else {
        QVERIFY2(amount.fen, qPrintable(amount.problem));
        QCOMPARE(*amount.fen, fen);
        QVERIFY(amount.problem.isEmpty());
    }
}

void TestMoney::figuresHaveTwoDecimalsAndNoGrouping_data()
{
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("figures");
    // The sign goes before the yuan part, and 705060 fen prints as "7050.60" with no thousands
    // separator.
    QTest::newRow("zero") << qint64(0) << "0.00";
    QTest::newRow("fen") << qint64(5) << "0.05";
    QTest::newRow("thousands") << qint64(705060) << "7050.60";
    QTest::newRow("negative") << qint64(-25050) << "-250.50";
    QTest::newRow("largest") << money::MaxFen << "999999999999.99";
}

void TestMoney::figuresHaveTwoDecimalsAndNoGrouping()
{
    QFETCH(qint64, fen);
    QFETCH(QString, figures);
    QCOMPARE(money::figures(fen), figures);
}

void TestMoney::capitalNumerals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("capitals");
    // "整" closes the text only when there are no fen: "3.05" and "250.55" end in 分, while "0.50"
    // ends in 角整.
    QTest::newRow("receipt example") << "1,250.50" << "壹仟贰佰伍拾元伍角整";
    QTest::newRow("zero") << "0" << "零元整";
    // With no whole yuan the yuan part and its 元 are left out, but zero alone gives 零元整.
    QTest::newRow("jiao only") << "0.50" << "伍角整";
    QTest::newRow("fen only") << "0.05" << "伍分";
    QTest::newRow("yuan and fen") << "3.05" << "叁元零伍分";
    QTest::newRow("jiao and fen") << "250.55" << "贰佰伍拾元伍角伍分";
    QTest::newRow("ten") << "10" << "壹拾元整";
    // Zeros inside a four-digit section collapse to one 零, and trailing zeros of a section write
    // nothing.
    QTest::newRow("zero inside") << "1005" << "壹仟零伍元整";
    QTest::newRow("zeros at the end") << "7000" << "柒仟元整";
    QTest::newRow("wan") << "10000" << "壹万元整";
    QTest::newRow("zero across wan") << "100100" << "壹拾万零壹佰元整";
    QTest::newRow("zero before wan") << "1010000" << "壹佰零壹万元整";
    QTest::newRow("yi") << "100000000" << "壹亿元整";
    // An all-zero 万 section between 亿 and the units becomes a single 零.
    QTest::newRow("empty wan section") << "100000001" << "壹亿零壹元整";
    QTest::newRow("largest") << "999999999999.99" << "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
    QTest::newRow("negative") << "-20" << "负贰拾元整";
}

void TestMoney::capitalNumerals()
{
    QFETCH(QString, typed);
    QFETCH(QString, capitals);
    const money::Amount amount = money::read(typed);
    QVERIFY2(amount.fen, qPrintable(amount.problem));
    QCOMPARE(money::capitals(*amount.fen), capitals);
}

void TestMoney::aHundredThousandTenthsAddUpExactly()
{
    // Fen are integers, so 100000 additions of 10 fen give exactly 1000000 fen, printed as
    // 10000.00; three additions of 0.1 as a double would not give exactly 0.3.
    money::Sum sum;
    for (int i = 0; i < 100000; ++i)
        sum.add(*money::read(QStringLiteral("0.10")).fen);
    QCOMPARE(sum.count(), 100000);
    QCOMPARE(money::figures(sum.fen()), QStringLiteral("10000.00"));

    money::Sum three;
    for (int i = 0; i < 3; ++i)
        three.add(*money::read(QStringLiteral("0.10")).fen);
    QCOMPARE(money::figures(three.fen()), QStringLiteral("0.30"));
}

void TestMoney::sumTellsWhenItNoLongerFits()
{
    money::Sum sum;
    // max − 5 fits; adding MaxFen then passes the qint64 range, so the overflow flag is set, and
    // the count still includes both additions.
    sum.add(std::numeric_limits<qint64>::max() - 5);
    QVERIFY(!sum.overflowed());
    sum.add(money::MaxFen);
    QVERIFY(sum.overflowed());
    QCOMPARE(sum.count(), 2);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
