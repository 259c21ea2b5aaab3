#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// The engine's forms of the few constructs that differ between SQL dialects.
namespace dialect {

// "field contains the bound value anywhere"; the value is bound as one '?'.
QString contains(const QString &field);

// Dates are stored as ISO text (yyyy-MM-dd) so that they sort and compare as dates.
QVariant dateValue(const QDate &date);
QDate dateFromValue(const QVariant &value);

// Text of a stored value as shown in boxes and reports: dates as yyyy-MM-dd, NULL as "".
QString displayText(const QVariant &value);

} // namespace dialect
