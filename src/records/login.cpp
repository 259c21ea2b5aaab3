/*
 * Keeps the current login as a borrowed pointer; its owner sets it and keeps it alive.
 */
#include "records/login.h"

bool Login::isAdministrator() const
{
    return role == AdministratorRole;
}

namespace login {

namespace {
const Login *s_current = nullptr;
}

const Login *current()
{
    return s_current;
}

void setCurrent(const Login *login)
{
    s_current = login;
}

} // namespace login
