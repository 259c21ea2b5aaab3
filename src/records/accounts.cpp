/*
 * Reads and writes rows of the users table, storing passwords only as hashes, and records logins
 * in the audit trail. recordLogin opens one trail transaction, replaces a stored password that
 * needs rehashing with a hash of the typed password, and appends its entries before committing.
 * The caller must pass the password that was just verified.
 */
#include "records/accounts.h"

#include "records/audit.h"
#include "records/entry.h"
#include "records/login.h"
#include "records/password.h"
#include "engine/schema.h"
#include "engine/sql.h"

namespace accounts {

bool any()
{
    return db::exists(Statement(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(schema::Users)));
}

std::optional<Account> find(const QString &name)
{
    // The name is bound; when several rows share it, the lowest id wins.
    QSqlQuery query = db::run(Statement(
        QStringLiteral("SELECT id, 用户名, 密码, 身份 FROM %1 WHERE 用户名 = ? ORDER BY id LIMIT 1").arg(schema::Users),
        {name}));
    if (!query.next())
        return std::nullopt;
    return Account{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                    query.value(3).toString()};
}

std::optional<qint64> add(const QString &name, const QString &plainPassword, const QString &role)
{
    // The first list is the duplicate test: an account whose name already exists makes appendNew
    // return nullopt.
    return entry::appendNew(schema::Users, {{"用户名", name}},
                            {{"用户名", name}, {"密码", password::hash(plainPassword)}, {"身份", role}});
}

bool setPassword(qint64 id, const QString &plainPassword)
{
    return entry::update(schema::Users, id, {{"密码", password::hash(plainPassword)}});
}

bool isLastAdministrator(qint64 id)
{
    // True only when `id` is an administrator and no row with another id is. With two
    // administrators it is false for both; with one it is true for that one; for a
    // non-administrator it is false.
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE id = ? AND 身份 = ? AND NOT EXISTS "
                                       "(SELECT 1 FROM %1 WHERE id <> ? AND 身份 = ?)")
                            .arg(schema::Users);
    return db::exists(Statement(sql, {id, AdminRole, id, AdminRole}));
}

bool remove(qint64 id)
{
    return entry::remove(schema::Users, id);
}

void recordLogin(const Account &account, const QString &typedPassword)
{
    const Login who{account.name, account.role};
    const QString key = QStringLiteral("用户名：") + account.name;
    audit::Writing transaction(db::Transaction::Ordinary, db::connection(), audit::Writing::AsALogin);
    // The new hash and its entry are made inside the same transaction as the login's entry, so all
    // of them are stored or none is.
    if (password::needsRehash(account.storedPassword)) {
        db::updateRow(schema::Users, account.id, {{"密码", password::hash(typedPassword)}});
        const QString how = password::isHash(account.storedPassword)
                                ? QStringLiteral("密码按现在的加密强度重新加密保存")
                                : QStringLiteral("旧文件中以明文保存的密码改为加密保存");
        audit::append({audit::PasswordRehashed, schema::Users, key, {}, how, who});
    }
    audit::append({audit::LoggedIn, schema::Users, key, {}, {}, who});
    transaction.commit();
}

void recordFailedLogin(const QString &name, const QString &role, const QString &reason)
{
    audit::appendAlone({audit::LoginFailed, schema::Users, QStringLiteral("用户名：") + name, {}, reason, Login{name, role}},
                       audit::Writing::AsALogin);
}

} // namespace accounts
