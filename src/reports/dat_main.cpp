#include "reports/dat_main.h"

#include "engine/dberror.h"
#include "engine/dialect.h"
#include "engine/rowcursor.h"
#include "engine/sql.h"
#include "ui/prompt.h"

#include <QSqlRecord>
#include <QApplication>

#include <utility>

namespace reports {

CommandRecordset::CommandRecordset(QString name, Statement commandText)
    : m_name(std::move(name)), m_commandText(commandText), m_source(std::move(commandText))
{
}

StatementReader::StatementReader(Statement statement, db::RowCursor first)
    : m_statement(std::move(statement)), m_cursor(std::move(first))
{
}

QList<QVariantList> StatementReader::read(int first, int count)
{
    QList<QVariantList> rows;
    QString error;
    try {
        if (m_next != first || !m_cursor.isOpen()) {
            Statement at = m_statement;
            at.append(dialect::fromRow(), {first});
            m_cursor = db::RowCursor(at);
            m_next = first;
        }
        rows = m_cursor.read(count, &error);
        m_next += int(rows.size());
    } catch (const DbError &thrown) {
        error = thrown.text();
    }
    // Rows are read while pages are painted; the user hears of it once, afterwards.
    if (!error.isEmpty() && !std::exchange(m_failed, true)) {
        QMetaObject::invokeMethod(qApp, [error] { ui::reportDbError(DbError(error)); }, Qt::QueuedConnection);
    }
    return rows;
}

void CommandRecordset::open(const Statement &statement)
{
    close();
    m_source = statement;
    // The row count first, so that a report knows its pages before it reads its rows.
    const int rowCount = int(db::countRows(statement));
    const Statement inOrder = dialect::ordered(statement);
    db::RowCursor cursor(inOrder);
    QStringList fields;
    const QSqlRecord record = cursor.fields();
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    auto reader = std::make_shared<StatementReader>(inOrder, std::move(cursor));
    m_rows = RowSet(fields, rowCount, [reader](int first, int rows) { return reader->read(first, rows); });
    // The first rows now: a statement the engine refuses to run fails here, not in the preview.
    m_rows.text(0, 0);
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
