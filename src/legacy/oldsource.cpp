/*
 * Holds tables in the order added and finds one by an exact, linear name match, so the first table
 * added under a repeated name wins.
 */
#include "legacy/oldsource.h"

namespace legacy {

QStringList TableSource::tableNames() const
{
    QStringList names;
    for (const auto &entry : m_tables)
        names << entry.first;
    return names;
}

std::optional<OldTable> TableSource::table(const QString &name, QString *error) const
{
    for (const auto &entry : m_tables) {
        if (entry.first == name)
            return entry.second;
    }
    *error = QStringLiteral("文件中没有表 %1").arg(name);
    return std::nullopt;
}

} // namespace legacy
