#pragma once

#include "records/login.h"

#include <QString>
#include <QStringList>
#include <optional>

// Rows of 用户资料, as the login and the account screens use them.
namespace accounts {

inline const QString AdminRole = AdministratorRole;
inline const QString UserRole = QStringLiteral("用户");
// The roles an account may have, as the login offers them.
inline const QStringList Roles = {AdminRole, UserRole};

struct Account
{
    qint64 id = 0;
    QString name;
    QString storedPassword; // a hash, or clear text from an older file
    QString role;
};

bool any();
// The first account whose 用户名 equals `name` exactly (bound, so any text is just a name).
std::optional<Account> find(const QString &name);
// Stores the hash of `plainPassword` unless an account of that name exists (tested and
// stored as one). Returns the new id; nullopt when the name is taken.
std::optional<qint64> add(const QString &name, const QString &plainPassword, const QString &role);
// False when the account is gone.
bool setPassword(qint64 id, const QString &plainPassword);
// True when the account `id` has the role "管理员" and no other account has it.
bool isLastAdministrator(qint64 id);
// Deletes the account `id`; false when it was already gone.
bool remove(qint64 id);

// A successful login of `account` with the password typed, recorded in the trail in one
// transaction that waits for a busy trail as long as a login waits (audit::LoginWaitMs): a
// password an older file kept in clear, or hashed more weakly, is stored hashed anew with an
// entry saying so, then the login's entry. Throws DbError: the login must then be refused.
void recordLogin(const Account &account, const QString &typedPassword);
// A login refused for `reason`, recorded under the name typed and the role chosen, waiting as
// long. Throws DbError.
void recordFailedLogin(const QString &name, const QString &role, const QString &reason);

} // namespace accounts
