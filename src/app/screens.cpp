#include "app/screens.h"

#include "app/frm_about.h"
#include "app/frm_shuoming.h"

#include <QHash>

namespace app {

ui::Screen::Factory screenFor(const QString &command)
{
    // One line per menu command that opens a screen.
    static const QHash<QString, ui::Screen::Factory> screens = {
        {"Mun_Czsm", ui::factory<frm_ShuoMing>()},
        {"Mun_About", ui::factory<frm_About>()},
    };
    return screens.value(command);
}

} // namespace app
