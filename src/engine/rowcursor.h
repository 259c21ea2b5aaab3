#pragma once

#include "engine/server.h"
#include "engine/statement.h"

#include <QList>
#include <QSqlRecord>
#include <QVariantList>

#include <memory>

namespace db {

// Reads the rows of a statement in order, a block at a time, holding only the block: what
// grids, reports and exports read large results through. On a file it is the statement's
// own cursor. On a server it is a cursor on the server, read through a second connection of
// the program's: the program's connection hands over a result only whole, and a million rows
// would then be sent and held before the first could be shown.
//
// The values are those a query on the program's connection gives (a count as a number, a
// text as a text, NULL as a null of the column's type).
class RowCursor
{
public:
    RowCursor();
    // Runs `statement` on the open database. Throws DbError with the engine's text.
    explicit RowCursor(const Statement &statement);
    RowCursor(RowCursor &&other) noexcept;
    RowCursor &operator=(RowCursor &&other) noexcept;
    ~RowCursor();

    // Until the result has been read to its end, a read failed, or close().
    bool isOpen() const;
    // The result's field names and types, without values.
    QSqlRecord fields() const;
    // The next rows, at most `count`. Fewer only when the result ends or a read fails; the
    // cursor is then closed, and a failure's text (the engine's, as the user reads it) is in
    // `*error` beside the rows read before it.
    QList<QVariantList> read(int count, QString *error);
    void close();

    class Source;

private:
    std::unique_ptr<Source> m_source;
    QSqlRecord m_fields;
};

// Ends the server cursors' connection, and with it every cursor still open on it. The
// database module calls it whenever its own connection closes.
void closeCursorConnection();
// The database module's spare connection to the server, just made: the cursors' connection
// from now on unless theirs still serves (then it is ended).
void offerCursorConnection(server::Connection connection);

} // namespace db
