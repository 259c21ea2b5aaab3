#pragma once

#include <QString>
#include <QtGlobal>

#include <utility>

// The role that holds every right (accounts::AdminRole names it to the account screens).
inline const QString AdministratorRole = QStringLiteral("管理员");

// Who is working: made by a successful login and owned by the application, which makes it
// the current one here, where the data layer can read it.
struct Login
{
    QString userName; // as stored
    QString role;     // as stored

    // The stored role is exactly "管理员".
    bool isAdministrator() const;
    // What the modification screens test before a change: 1 for an administrator, else 0.
    qint16 adminFlag() const { return isAdministrator() ? 1 : 0; }

    bool operator==(const Login &) const = default;
};

namespace login {

// The login the program works under; nullptr while nobody is logged in.
const Login *current();
// Makes `login` (kept alive by its owner until replaced) the current one; nullptr: nobody.
void setCurrent(const Login *login);

// Makes `login` the current one for the life of this object, then the one before again: for
// the writes made while a login is being made (the first administrator, a password hashed
// anew at login), which the trail then records under that login.
class Acting
{
public:
    explicit Acting(Login login) : m_login(std::move(login)), m_before(current()) { setCurrent(&m_login); }
    ~Acting() { setCurrent(m_before); }
    Acting(const Acting &) = delete;
    Acting &operator=(const Acting &) = delete;

private:
    Login m_login;
    const Login *m_before;
};

} // namespace login
