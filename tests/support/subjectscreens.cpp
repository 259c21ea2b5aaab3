#include "support/subjectscreens.h"

#include "archive/frm_adddanga.h"
#include "archive/frm_finddanga.h"
#include "archive/frm_updatedanga.h"
#include "classes/frm_addclass.h"
#include "classes/frm_findclass.h"
#include "classes/frm_updateclass.h"
#include "courses/frm_findgrean.h"
#include "courses/frm_shezgrean.h"
#include "courses/frm_updategrean.h"
#include "fees/frm_addstrujf.h"
#include "fees/frm_findstrujf.h"
#include "fees/frm_updatestrujf.h"
#include "grades/frm_addchengj.h"
#include "grades/frm_findchengj.h"
#include "grades/frm_struweig.h"
#include "grades/frm_updatechengj.h"

#include <functional>

namespace {

template<typename Entry, typename Query, typename Modification>
std::unique_ptr<ui::Screen> oneOf(const QString &name, const Statement &query, qint16 adminFlag)
{
    if (name == QLatin1String(Entry::staticMetaObject.className()))
        return std::make_unique<Entry>();
    if (name == QLatin1String(Query::staticMetaObject.className()))
        return std::make_unique<Query>(adminFlag);
    if (name == QLatin1String(Modification::staticMetaObject.className()))
        return std::make_unique<Modification>(query, adminFlag);
    return {};
}

} // namespace

std::unique_ptr<ui::Screen> makeScreen(const QString &name, const Statement &query, qint16 adminFlag)
{
    if (name == QLatin1String("Frm_StruWeiG"))
        return std::make_unique<Frm_StruWeiG>();
    using Maker = std::function<std::unique_ptr<ui::Screen>(const QString &, const Statement &, qint16)>;
    for (const Maker &make : {Maker(&oneOf<Frm_AddClass, Frm_FindClass, Frm_UpdateClass>),
                              Maker(&oneOf<Frm_AddDangA, Frm_FindDangA, Frm_UpdateDangA>),
                              Maker(&oneOf<Frm_SheZGrean, Frm_FindGrean, Frm_UpdateGrean>),
                              Maker(&oneOf<Frm_AddChengJ, Frm_FindChengJ, Frm_UpdateChengJ>),
                              Maker(&oneOf<Frm_AddStruJF, Frm_FindStruJF, Frm_UpdateStruJF>)}) {
        if (std::unique_ptr<ui::Screen> screen = make(name, query, adminFlag))
            return screen;
    }
    qFatal("no screen %s", qPrintable(name));
}
