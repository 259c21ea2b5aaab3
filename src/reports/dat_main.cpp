#include "reports/dat_main.h"

#include "data/dberror.h"
#include "data/sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace reports {

CommandRecordset::CommandRecordset(QString name, Statement commandText)
    : m_name(std::move(name)), m_commandText(commandText), m_source(std::move(commandText))
{
}

void CommandRecordset::open(const Statement &statement)
{
    close();
    m_source = statement;
    QSqlQuery query = db::run(statement);
    RowSet rows;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        rows.fields << record.fieldName(i);
    const int columns = record.count();
    QVariantList values(columns);
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            values[i] = query.value(i);
        rows.append(values);
    }
    rows.squeeze();
    if (query.lastError().isValid())
        throw DbError(query.lastError().databaseText().isEmpty() ? query.lastError().text()
                                                                 : query.lastError().databaseText());
    m_rows = std::move(rows);
    m_open = true;
}

void CommandRecordset::close()
{
    m_rows = RowSet{};
    m_open = false;
}

void CommandRecordset::reopen(const Statement &statement)
{
    if (isOpen())
        close();
    open(statement);
}

DataEnvironment &Dat_Main()
{
    static DataEnvironment environment;
    return environment;
}

} // namespace reports
