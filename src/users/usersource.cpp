#include "users/usersource.h"

#include "engine/dberror.h"
#include "engine/schema.h"
#include "ui/prompt.h"
#include "ui/recordgrid.h"
#include "users/frm_liulanuser.h"

#include <QApplication>
#include <QPointer>
#include <QSqlRecord>

namespace users {

namespace {

QPointer<Frm_LiulanUser> s_browse;

// id stays for the screens that act on the chosen row; the grid hides it.
Statement allUsers(const QString &tail, const QVariantList &values = {})
{
    return Statement(QStringLiteral("SELECT id, 用户名, '******' AS 密码, 身份 FROM %1").arg(schema::Users) + tail,
                     values);
}

} // namespace

Statement sortedUsers()
{
    return allUsers(QStringLiteral(" ORDER BY 用户名"));
}

Statement storedUsers()
{
    return allUsers(QStringLiteral(" ORDER BY id"));
}

Statement userNamed(const QString &name)
{
    return allUsers(QStringLiteral(" WHERE 用户名 = ?"), {name});
}

Frm_LiulanUser &browseScreen()
{
    if (!s_browse) {
        // A hidden browse screen must not outlive the event loop (nor the connection).
        static const QMetaObject::Connection atQuit =
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &discardBrowseScreen);
        Q_UNUSED(atQuit);
        s_browse = new Frm_LiulanUser;
        // Closing the browse screen discards it with its data source.
        s_browse->setAttribute(Qt::WA_DeleteOnClose);
    }
    return *s_browse;
}

RecordGrid &userSource()
{
    return browseScreen().grid();
}

void loadUsers(const Statement &statement)
{
    userSource().setRecordSource(statement);
    requeryUsers();
}

void requeryUsers()
{
    browseScreen().requery();
}

void refreshUserList()
{
    try {
        requeryUsers();
    } catch (const DbError &error) {
        ui::reportDbError(error);
    }
}

QStringList listUserNames()
{
    try {
        loadUsers(storedUsers());
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return {};
    }
    const RecordGrid &source = userSource();
    QStringList names;
    for (int row = 0; row < source.rowCount(); ++row)
        names << source.record(row).value(QStringLiteral("用户名")).toString();
    return names;
}

void showBrowseScreen()
{
    // exec() deletes the screen when it closes (WA_DeleteOnClose).
    browseScreen().exec();
}

void discardBrowseScreen()
{
    if (s_browse && !s_browse->isVisible())
        delete s_browse;
}

} // namespace users
