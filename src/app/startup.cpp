#include "app/startup.h"

#include "app/frm_createadmin.h"
#include "data/accounts.h"
#include "data/database.h"
#include "data/dberror.h"
#include "ui/prompt.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QTranslator>

namespace app {

namespace {

// Password boxes show every character as "*".
class ProgramStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void installLanguage(QApplication &application)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    // 宋体 is a Song (serif) face; Noto Serif CJK SC is the one Debian ships.
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                                                       QStringLiteral("Noto Sans CJK SC")});
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(10.5);
    QApplication::setFont(font);
    QApplication::setStyle(new ProgramStyle);
}

bool openDatabase(const QString &path)
{
    try {
        db::open(path);
        return true;
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return false;
    }
}

bool ensureAdministrator()
{
    try {
        if (accounts::any())
            return true;
    } catch (const DbError &error) {
        ui::reportDbError(error);
        return false;
    }
    Frm_CreateAdmin dialog;
    return dialog.exec() == QDialog::Accepted;
}

} // namespace app
