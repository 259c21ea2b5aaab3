/*
 * Reads and writes the user accounts table: whether any account exists, finding one by name,
 * adding one, setting a password, checking for the last administrator, and removing one. Passwords
 * are passed in plain and stored only as password::hash output.
 */
#include "data/accounts.h"

#include "data/entry.h"
#include "data/password.h"
#include "data/schema.h"
#include "data/sql.h"

namespace accounts {

bool any()
{
    // LIMIT 1 lets the check stop at the first row; the result is true as soon as any account
    // exists.
    return db::exists(Statement(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(schema::Users)));
}

std::optional<Account> find(const QString &name)
{
    // If several rows share a name, ORDER BY id picks the one with the lowest id.
    QSqlQuery query = db::run(Statement(
        QStringLiteral("SELECT id, 用户名, 密码, 身份 FROM %1 WHERE 用户名 = ? ORDER BY id LIMIT 1").arg(schema::Users),
        {name}));
    if (!query.next())
        return std::nullopt;
    // The values are read by position, in the select's order: id, name, password hash, role.
    return Account{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                    query.value(3).toString()};
}

std::optional<qint64> add(const QString &name, const QString &plainPassword, const QString &role)
{
    // The name is given both as the lookup key and as a field of the new row; only the hash of the
    // password is stored.
    return entry::appendNew(schema::Users, {{"用户名", name}},
                            {{"用户名", name}, {"密码", password::hash(plainPassword)}, {"身份", role}});
}

bool setPassword(qint64 id, const QString &plainPassword)
{
    return entry::update(schema::Users, id, {{"密码", password::hash(plainPassword)}});
}

bool isLastAdministrator(qint64 id)
{
    // True only when this id holds AdminRole and no other row does; with two administrators it is
    // false for both.
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE id = ? AND 身份 = ? AND NOT EXISTS "
                                       "(SELECT 1 FROM %1 WHERE id <> ? AND 身份 = ?)")
                            .arg(schema::Users);
    return db::exists(Statement(sql, {id, AdminRole, id, AdminRole}));
}

bool remove(qint64 id)
{
    // Deletes the account by id alone; whether it is the last administrator is not checked here.
    return entry::remove(schema::Users, id);
}

} // namespace accounts
