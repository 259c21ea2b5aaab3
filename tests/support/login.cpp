/*
 * Drives the login window through its named controls, and builds a ready-made login for tests that
 * skip that window.
 */
#include "support/login.h"

#include "app/frm_login.h"
#include "support/screendriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

void attempt(Frm_Login *login, const Attempt &a)
{
    auto *name = login->findChild<QLineEdit *>("Text1");
    auto *pass = login->findChild<QLineEdit *>("Text2");
    auto *role = login->findChild<QComboBox *>("Combo1");
    // The box is cleared first so the typing replaces, rather than appends to, whatever an earlier
    // attempt left there.
    name->clear();
    typeText(name, a.name);
    pass->clear();
    typeText(pass, a.password);
    role->setEditText(a.role);
    QTest::mouseClick(login->findChild<QPushButton *>("Command1"), Qt::LeftButton);
}

app::LoggedIn loggedInAs(const QString &role)
{
    // The administrator role logs in as user admin; every other role logs in as clerk.
    return {{role == QLatin1String("管理员") ? QStringLiteral("admin") : QStringLiteral("clerk"), role}};
}
