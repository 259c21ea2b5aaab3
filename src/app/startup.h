#pragma once

#include <QString>

class QApplication;

namespace app {

// Chinese texts in Qt's own dialogs, the zh_CN locale, and 宋体 mapped to a Song face.
void installLanguage(QApplication &application);
// Opens the database file; on failure tells the user why and returns false.
bool openDatabase(const QString &path);
// While no account exists, asks for the first administrator. False when none was created.
bool ensureAdministrator();

} // namespace app
