#pragma once

#include "data/sql.h"

#include <QStringList>
#include <QTemporaryDir>

// A fresh database file in a temporary folder, open as the program's connection while
// the fixture lives.
class TestDb
{
public:
    TestDb();
    ~TestDb();

    QString path() const { return m_path; }
    // Appends a row straight into a table (no screen involved); returns its id.
    qint64 insert(const QString &table, const db::FieldValues &values);
    qint64 addAccount(const QString &name, const QString &plainPassword, const QString &role);
    // Every row of a statement, each value as text ("<NULL>" for NULL).
    QList<QStringList> rows(const QString &sql, const QVariantList &values = {}) const;
    int count(const QString &table) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};
