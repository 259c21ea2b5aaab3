#include "records/login.h"

#include "records/accounts.h"

bool Login::isAdministrator() const
{
    return role == accounts::AdminRole;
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
