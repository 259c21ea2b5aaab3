/*
 * Supplies the dialect-dependent pieces: a substring test taking one bound value, and dates kept
 * as ISO text and read back from a date or from such text.
 */
#include "data/dialect.h"

namespace dialect {

QString contains(const QString &field)
{
    return QStringLiteral("instr(%1, ?) <> 0 ").arg(field);
}

QVariant dateValue(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

QDate dateFromValue(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    // Parses only the first ten characters, so any trailing time is ignored.
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

QString displayText(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDate || value.metaType().id() == QMetaType::QDateTime)
        return value.toDate().toString(Qt::ISODate);
    return value.toString();
}

} // namespace dialect
