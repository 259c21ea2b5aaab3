/*
 * Reads typed sums as whole fen and writes fen back out as figures or as Chinese capitals, while
 * Sum adds amounts and marks overflow. read trims, refuses control characters, maps full-width
 * characters to ASCII, takes an optional sign, checks grouping commas and the decimals, and caps
 * the whole part at twelve digits. Each refusal carries a message for the clerk. figures and
 * capitals print a negative amount with a leading sign.
 */
#include "records/money.h"

#include <QStringList>

#include <algorithm>

namespace money {

namespace {

constexpr qsizetype MaxLength = 40;

bool isAsciiDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// 1,250 and 1,000,000 but not 12,50 (a decimal comma) nor 1,2,3.
bool groupedCorrectly(QStringView whole)
{
    // Only the whole part is passed, so "1,250.5" checks "1,250": the first group holds 1 to 3
    // digits and each later group exactly 3.
    const QList<QStringView> groups = whole.split(u',');
    if (groups.first().isEmpty() || groups.first().size() > 3)
        return false;
    return std::all_of(groups.begin() + 1, groups.end(), [](QStringView group) { return group.size() == 3; });
}

// The typed text as a message can show it: short.
QString shown(const QString &text)
{
    return text.size() > 20 ? text.left(20) + QStringLiteral("…") : text;
}

Amount refused(const QString &problem)
{
    return {std::nullopt, problem};
}

} // namespace

Amount read(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return refused(QStringLiteral("金额为空"));
    if (trimmed.size() > MaxLength)
        return refused(QStringLiteral("金额太长（%1 个字符）").arg(trimmed.size()));
    // Zero-width and direction marks are Other_Format, so a pasted sum that carries them is
    // refused.
    if (std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) {
            return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
        }))
        return refused(QStringLiteral("金额中有控制字符"));
    // Full-width digits, signs, point and comma read as their ASCII selves; nothing else is
    // taken for a digit (⑩, 1², ⒈5 are no sums).
    QString number = trimmed;
    for (QChar &c : number) {
        // Each full-width form lies 0xFEE0 above its ASCII form, so '５' (U+FF15) becomes '5'
        // (U+0035).
        if ((c >= u'０' && c <= u'９') || c == u'＋' || c == u'－' || c == u'．' || c == u'，')
            c = QChar(c.unicode() - 0xFEE0);
    }
    const QString notAnAmount = QStringLiteral("“%1”不是有效的金额").arg(shown(trimmed));
    bool negative = false;
    // Only one sign is removed, so "--5" leaves "-5", which fails the digit test.
    if (number.startsWith(u'+') || number.startsWith(u'-')) {
        negative = number.startsWith(u'-');
        number.remove(0, 1);
    }
    const QList<QStringView> parts = QStringView(number).split(u'.');
    if (parts.size() > 2)
        return refused(notAnAmount);
    QString whole = parts.first().toString();
    const QStringView decimals = parts.size() == 2 ? parts.at(1) : QStringView();
    if (whole.contains(u',')) {
        if (!isAsciiDigits(QString(whole).remove(u',')) || !groupedCorrectly(whole))
            return refused(QStringLiteral("“%1”的千位分隔符位置不对").arg(shown(trimmed)));
        whole.remove(u',');
    }
    // ".5" and "5." are accepted, but "." alone is not.
    if ((whole.isEmpty() && decimals.isEmpty()) || !isAsciiDigits(whole) || !isAsciiDigits(decimals))
        return refused(notAnAmount);
    // Digits beyond the second decimal must be zeros: "1.2500" is accepted, while "1.255" is
    // refused.
    if (std::any_of(decimals.begin() + std::min<qsizetype>(decimals.size(), 2), decimals.end(),
                    [](QChar c) { return c != u'0'; }))
        return refused(QStringLiteral("“%1”的小数超过两位").arg(shown(trimmed)));
    // Leading zeros are stripped first, so "0000001" is not counted as too long.
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.size() > 12)
        return refused(QStringLiteral("“%1”超过了最大金额 %2").arg(shown(trimmed), figures(MaxFen)));
    // The decimals are padded or cut to two: "5" gives "50", none gives "00". For example,
    // "1,250.5" yields 1250 × 100 + 50 = 125050 fen.
    const QString cents = (decimals.left(2).toString() + QStringLiteral("00")).left(2);
    const qint64 fen = (whole.isEmpty() ? 0 : whole.toLongLong()) * 100 + cents.toInt();
    return {negative ? -fen : fen, QString()};
}

QString figures(qint64 fen)
{
    // For example, -5 gives "-0.05" and 125050 gives "1250.50".
    const qint64 magnitude = fen < 0 ? -fen : fen;
    return QStringLiteral("%1%2.%3")
        .arg(fen < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString capitals(qint64 fen)
{
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QStringList places = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    static const QStringList sections = {QString(), QStringLiteral("万"), QStringLiteral("亿")};
    if (fen < 0)
        return QStringLiteral("负") + capitals(-fen);
    const qint64 yuan = fen / 100;
    const int jiao = int(fen / 10 % 10);
    const int fenDigit = int(fen % 10);
    QString words;
    if (yuan > 0) {
        const QString written = QString::number(yuan);
        // A run of zeros yields one 零, placed before the next non-zero digit; trailing zeros yield
        // none. For example, 10010 yuan gives 壹万零壹拾元整.
        bool zeroPending = false;
        bool sectionHasDigit = false;
        for (qsizetype i = 0; i < written.size(); ++i) {
            const int digit = written.at(i).digitValue();
            const qsizetype position = written.size() - 1 - i;
            if (digit == 0) {
                zeroPending = true;
            } else {
                if (zeroPending)
                    words += digits.at(0);
                zeroPending = false;
                sectionHasDigit = true;
                words += digits.at(digit) + places.at(position % 4);
            }
            // A section of four zeros gets no unit: 壹亿零壹元, not 壹亿万零壹元.
            if (position % 4 == 0) {
                if (sectionHasDigit)
                    words += sections.at(position / 4);
                sectionHasDigit = false;
            }
        }
        words += QStringLiteral("元");
    }
    // Zero fen gives 零元整, and whole yuan end in 整.
    if (jiao == 0 && fenDigit == 0)
        return yuan == 0 ? QStringLiteral("零元整") : words + QStringLiteral("整");
    // A zero jiao between yuan and fen is spoken as 零: 105 fen gives 壹元零伍分, and 50 fen gives 伍角整.
    if (jiao > 0)
        words += digits.at(jiao) + QStringLiteral("角");
    else if (yuan > 0)
        words += digits.at(0);
    if (fenDigit > 0)
        words += digits.at(fenDigit) + QStringLiteral("分");
    else
        words += QStringLiteral("整");
    return words;
}

void Sum::add(qint64 fen)
{
    add(std::optional<qint64>(fen), 1);
}

// A missing value is treated as an overflow and the total is not changed; the count still grows,
// and the flag stays set once raised.
void Sum::add(std::optional<qint64> fen, int count)
{
    qint64 total = 0;
    if (!fen || __builtin_add_overflow(m_fen, *fen, &total))
        m_overflowed = true;
    else
        m_fen = total;
    m_count += count;
}

void Sum::add(const Sum &other)
{
    add(other.m_fen, other.m_count);
    // Adding the other total can overflow by itself, and an overflow the other sum already carried
    // is kept as well.
    m_overflowed = m_overflowed || other.m_overflowed;
}

} // namespace money
