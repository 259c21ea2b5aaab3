#pragma once

#include "engine/statement.h"

#include <QStringList>

class Frm_LiulanUser;
class RecordGrid;

// The user data source that the account screens share: the grid of the one browse-users
// screen. Whichever screen first needs it creates that screen unseen; it keeps the record
// source its last user set until the browse screen is closed, which discards it.
namespace users {

// All accounts by 用户名: the browse list. The 密码 column shows a mask, never a hash.
Statement sortedUsers();
// All accounts in the order they were stored.
Statement storedUsers();
// The accounts whose 用户名 is `name`.
Statement userNamed(const QString &name);

// The browse screen, created (and loaded) unseen when there is none.
Frm_LiulanUser &browseScreen();
// The browse screen's grid: the data source itself.
RecordGrid &userSource();
// Points the data source at `statement` and re-reads it. Throws DbError.
void loadUsers(const Statement &statement);
// Re-reads the data source with its current record source. Throws DbError.
void requeryUsers();
// requeryUsers() after a change; a database error is reported to the user.
void refreshUserList();
// Points the data source at every account in stored order; their names in that order.
// A database error is reported to the user and gives no names.
QStringList listUserNames();

// The menu command: shows the browse screen modally as it stands, creating it if needed.
void showBrowseScreen();
// Deletes a browse screen that is not on show, so a hidden one never outlives its use
// (program end, a test's fresh database).
void discardBrowseScreen();

} // namespace users
