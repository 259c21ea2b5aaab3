#pragma once

#include "records/login.h"

#include <QDate>

class QWidget;

// The administrator's commands on the database file as a whole.
namespace app {

// "数据备份": a copy of the open database to a file the user chooses.
void backUpDatabase();
// "数据恢复": a chosen backup in place of the open database. True when it was restored;
// the accounts may differ then, so the caller sends the user back to the login window.
bool restoreDatabase();
// The automatic copy at the first administrator login of `today`. A failure is told once
// a day and never stops the login.
void dailyBackup(const QDate &today = QDate::currentDate());

// After a login's entry: the trail compared with this PC's witness (records/witness), which moves
// on when it holds. An administrator is told when it does not, and asked whether to accept the
// trail as it is (recorded); or when this PC has no witness of it yet, whose first one is then
// kept. Other logins leave a mismatch for an administrator's. A new database's first witness is
// kept without a word.
void witnessAfterLogin(const Login &login);

} // namespace app
