/*
 * Maps each menu command's name to what it does under a login. commandAction builds one static
 * table of small lambdas from the helpers below. Most entries open a screen through
 * ui::runScreens; query screens also receive the login's AdminFlag. Import entries run
 * exchange::runImport on a target, and a few entries call a plain function. A name that is not in
 * the table yields an empty CommandAction.
 */
#include "app/screens.h"

#include "app/datacommands.h"
#include "app/frm_about.h"
#include "app/frm_auditlog.h"
#include "app/frm_dbsettings.h"
#include "app/frm_shuoming.h"
#include "app/frm_xuexiaomc.h"
#include "archive/archivetable.h"
#include "archive/frm_adddanga.h"
#include "archive/frm_finddanga.h"
#include "classes/frm_addclass.h"
#include "classes/frm_findclass.h"
#include "courses/frm_findgrean.h"
#include "courses/frm_shezgrean.h"
#include "exchange/importpreview.h"
#include "fees/frm_addstrujf.h"
#include "fees/frm_findstrujf.h"
#include "fees/frm_shoujudj.h"
#include "grades/frm_addchengj.h"
#include "grades/frm_findchengj.h"
#include "grades/frm_struweig.h"
#include "grades/gradetable.h"
#include "legacy/oldimportdialog.h"
#include "reports/frm_countchengj.h"
#include "reports/frm_countclass.h"
#include "reports/frm_countdanga.h"
#include "reports/frm_countgrean.h"
#include "reports/frm_countjiaof.h"
#include "reports/frm_qianfeimd.h"
#include "users/frm_adduser.h"
#include "users/frm_deluser.h"
#include "users/usersource.h"

#include <QHash>

namespace app {

namespace {

// The factory is created each time the command runs, so the screen is fresh on every choice. The
// login argument is ignored.
template<typename T>
CommandAction opens()
{
    return [](LoggedIn &) { ui::runScreens(ui::factory<T>()); };
}

// A query screen: it hands the login's AdminFlag on to the modification screen it opens.
template<typename T>
CommandAction opensQuery()
{
    return [](LoggedIn &loggedIn) { ui::runScreens(ui::factory<T>(loggedIn.login.adminFlag())); };
}

// Takes the target's getter rather than the target itself, so the target is fetched only when the
// command runs.
CommandAction imports(const exchange::ImportTarget &(*target)())
{
    return [target](LoggedIn &) { exchange::runImport(target()); };
}

CommandAction runs(void (*command)())
{
    return [command](LoggedIn &) { command(); };
}

// Unlike the other entries, this one needs the login itself: the change-password screen works on
// the passwordChange state held in LoggedIn.
void changePassword(LoggedIn &loggedIn)
{
    Frm_UpdatePass::openFromMenu(loggedIn.passwordChange);
}

} // namespace

CommandAction commandAction(const QString &command)
{
    // One line per menu command that opens a screen.
    static const QHash<QString, CommandAction> actions = {
        {"Mun_Czsm", opens<frm_ShuoMing>()},
        {"Mun_About", opens<frm_About>()},
        {"Mun_AddClass", opens<Frm_AddClass>()},
        {"Mun_FindClass", opensQuery<Frm_FindClass>()},
        {"Mun_AddDangA", opens<Frm_AddDangA>()},
        {"Mun_FindDangA", opensQuery<Frm_FindDangA>()},
        {"Mun_ImportDangA", imports(&archive::importTarget)},
        {"Mun_ShezGrean", opens<Frm_SheZGrean>()},
        {"Mun_FindGrean", opensQuery<Frm_FindGrean>()},
        {"Mun_AddChengJ", opens<Frm_AddChengJ>()},
        {"Mun_FindChengJ", opensQuery<Frm_FindChengJ>()},
        {"Mun_ChengJWeiG", opens<Frm_StruWeiG>()},
        {"Mun_ImportChengJ", imports(&grades::importTarget)},
        {"Mun_AddJiaoF", opens<Frm_AddStruJF>()},
        {"Mun_FindJiaoF", opensQuery<Frm_FindStruJF>()},
        {"Mun_ClassCount", opens<Frm_CountClass>()},
        {"Mun_DandACount", opens<Frm_CountDangA>()},
        {"Mun_GreanCount", opens<Frm_CountGrean>()},
        {"Mun_ChengJCount", opens<Frm_CountChengJ>()},
        {"Mun_JiaoFCount", opens<Frm_CountJiaoF>()},
        {"Mun_QianFeiMD", opens<Frm_QianFeiMD>()},
        {"Mun_ShouJuDJ", opens<Frm_ShouJuDJ>()},
        {"Mun_AddUser", opens<Frm_AddUser>()},
        {"Mun_Possword", &changePassword},
        {"Mun_DelUser", opens<Frm_DelUser>()},
        {"Mun_LiulanUser", runs(&users::showBrowseScreen)},
        {"Mun_BackUp", runs(&backUpDatabase)},
        {"Mun_ImportOld", runs(&legacy::importOldFile)},
        {"Mun_DbSettings", opens<Frm_DbSettings>()},
        {"Mun_XueXiaoMC", opens<Frm_XueXiaoMC>()},
        {"Mun_AuditLog", opens<Frm_AuditLog>()},
    };
    // value() returns a default-constructed, empty std::function for an unknown name, so callers
    // must test it before calling.
    return actions.value(command);
}

} // namespace app
