#pragma once

#include <QString>
#include <QtGlobal>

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

} // namespace login
