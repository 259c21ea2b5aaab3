#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Sums of money as the fee screens store them: text typed by a clerk, read here as a whole
// number of fen (never floating point), so that a hundred thousand rows add up to the fen.
namespace money {

// The largest amount read: 999,999,999,999.99 (its capital numerals end at 亿).
inline constexpr qint64 MaxFen = Q_INT64_C(99999999999999);

struct Amount
{
    std::optional<qint64> fen; // empty when the text is not a sum
    QString problem; // why not, for the clerk: never empty when fen is empty
};

// Reads a typed amount. Accepted and normalised: blanks around it, full-width digits, signs,
// point and comma, a leading + or -, commas that group thousands correctly (1,250.50),
// trailing zeros beyond the fen (12.500). Refused with the reason: an empty text, anything
// that is not a number (一千, 1e3, 12,50, look-alike digits such as ⑩, 1², ⒈5), a third decimal
// that is not zero, control characters, more than 40 characters, an amount beyond MaxFen.
Amount read(const QString &text);

// Two decimals, no digit grouping, as clerks type amounts: 7050.60, -3.00.
QString figures(qint64 fen);

// 人民币大写: 1250.50 -> 壹仟贰佰伍拾元伍角整, 0 -> 零元整, 0.05 -> 伍分; a negative amount
// starts with 负. |fen| must not exceed MaxFen.
QString capitals(qint64 fen);

// A sum that tells when it no longer fits rather than wrapping round.
class Sum
{
public:
    void add(qint64 fen);
    // Adds `count` amounts summed elsewhere to `fen`; an empty `fen` is a total that did not fit.
    void add(std::optional<qint64> fen, int count);
    void add(const Sum &other);
    bool overflowed() const { return m_overflowed; }
    qint64 fen() const { return m_fen; }
    int count() const { return m_count; }

private:
    qint64 m_fen = 0;
    int m_count = 0;
    bool m_overflowed = false;
};

} // namespace money
