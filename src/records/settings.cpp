/*
 * Reads and writes the shared settings table through the default connection. setValue reads the
 * old value, upserts the new one and records any change in the trail, all inside one
 * audit::Writing transaction.
 */
#include "records/settings.h"

#include "records/audit.h"
#include "engine/schema.h"
#include "engine/sql.h"

namespace settings {

QString value(const QString &item)
{
    QSqlQuery query = db::run(Statement(QStringLiteral("SELECT 内容 FROM %1 WHERE 项目 = ?").arg(schema::Settings), {item}));
    // A missing item gives a null QString, which counts as empty.
    return query.next() ? query.value(0).toString() : QString();
}

void setValue(const QString &item, const QString &value)
{
    db::refuseNul({value});
    audit::Writing transaction;
    const QString before = settings::value(item);
    db::execute(Statement(QStringLiteral("INSERT INTO %1 (项目, 内容) VALUES (?, ?) "
                                         "ON CONFLICT (项目) DO UPDATE SET 内容 = excluded.内容")
                              .arg(schema::Settings),
                          {item, value}));
    // An unchanged value writes no trail entry, and a previously empty value, whether stored or
    // absent, is recorded as an addition.
    if (before != value) {
        audit::append({before.isEmpty() ? audit::Added : audit::Modified, schema::Settings, QStringLiteral("项目：") + item,
                       before.isEmpty() ? QString() : QStringLiteral("内容：") + before, QStringLiteral("内容：") + value});
    }
    transaction.commit();
}

} // namespace settings
