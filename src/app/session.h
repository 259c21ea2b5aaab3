#pragma once

#include "data/statement.h"

#include <QtGlobal>

// The two values the windows share for the whole run.
namespace session {

// Written by each query screen just before it opens its modification screen.
inline Statement QuerySql;
// 1 after a login whose stored role is exactly "管理员", 0 otherwise.
inline qint16 AdminFlag = 0;
// Wrong old passwords given to the change-password screen since the last login.
inline int WrongOldPasswords = 0;

} // namespace session
