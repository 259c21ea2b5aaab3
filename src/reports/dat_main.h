#pragma once

#include "engine/rowcursor.h"
#include "engine/statement.h"
#include "reports/rowset.h"

// The data environment through which the statistics screens hand rows to the reports.
// It runs on the program's one connection, so reports read the same file as every screen.
namespace reports {

// Reads the rows of a statement a block at a time, going on with one cursor while the
// blocks are asked for in order (printing, exporting, scrolling on) and starting a new one at
// an offset when they are not (jumping to a far page). A failure is told to the user once;
// the rows it lost print empty.
class StatementReader
{
public:
    StatementReader(Statement statement, db::RowCursor first);
    QList<QVariantList> read(int first, int count);

private:
    Statement m_statement;
    db::RowCursor m_cursor;
    int m_next = 0;
    bool m_failed = false;
};

// A command's recordset: the rows of the statement it was last opened with, as the reports
// print them, read-only. Opening counts the rows and reads the first ones; the others are
// read as a report asks for them. It stays open, holding that selection, until closed.
class CommandRecordset
{
public:
    CommandRecordset(QString name, Statement commandText);

    const QString &name() const { return m_name; }
    const Statement &commandText() const { return m_commandText; }
    bool isOpen() const { return m_open; }
    // The statement of the last open (the command text until opened otherwise).
    const Statement &source() const { return m_source; }
    const RowSet &rows() const { return m_rows; }

    // Runs `statement` and keeps its rows. Throws DbError; the recordset is then closed.
    // A failure while later rows are read is reported to the user once; those rows print empty.
    void open(const Statement &statement);
    void close();
    // Closes the recordset if it is open and opens it with `statement`.
    void reopen(const Statement &statement);

private:
    QString m_name;
    Statement m_commandText;
    Statement m_source;
    RowSet m_rows;
    bool m_open = false;
};

struct DataEnvironment
{
    CommandRecordset rsDat_Class{QStringLiteral("Dat_Class"), Statement(QStringLiteral("select * from 班级表"))};
    CommandRecordset rsDat_Strudent{QStringLiteral("Dat_Strudent"), Statement(QStringLiteral("select * from 学生档案"))};
    CommandRecordset rsDat_Grean{QStringLiteral("Dat_Grean"), Statement(QStringLiteral("select * from 课程表"))};
    CommandRecordset rsDat_JiaoF{QStringLiteral("Dat_JiaoF"), Statement(QStringLiteral("select * from 交费表"))};
    CommandRecordset rsDat_ChengJ{QStringLiteral("Dat_ChengJ"), Statement(QStringLiteral("select * from 成绩表"))};
};

// Created on first use; lives until the program ends.
DataEnvironment &Dat_Main();

} // namespace reports
