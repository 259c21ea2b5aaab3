#include "support/testdb.h"

#include "data/accounts.h"
#include "data/database.h"
#include "data/password.h"
#include "data/schema.h"

#include <QSqlRecord>

TestDb::TestDb() : m_path(m_dir.filePath(QStringLiteral("信息.db")))
{
    db::open(m_path);
}

TestDb::~TestDb()
{
    db::close();
}

qint64 TestDb::insert(const QString &table, const db::FieldValues &values)
{
    return db::insertRow(table, values);
}

qint64 TestDb::addAccount(const QString &name, const QString &plainPassword, const QString &role)
{
    // Straight in, as an older file may hold two accounts of one name.
    return db::insertRow(schema::Users, {{"用户名", name}, {"密码", password::hash(plainPassword)}, {"身份", role}});
}

QList<QStringList> TestDb::rows(const QString &sql, const QVariantList &values) const
{
    QList<QStringList> result;
    for (const QSqlRecord &record : db::records(Statement(sql, values))) {
        QStringList row;
        for (int i = 0; i < record.count(); ++i)
            row << (record.value(i).isNull() ? QStringLiteral("<NULL>") : record.value(i).toString());
        result << row;
    }
    return result;
}

int TestDb::count(const QString &table) const
{
    return rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).value(0).value(0).toInt();
}
