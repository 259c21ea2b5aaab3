#pragma once

#include "ui/screen.h"

namespace app {

// The screen a menu command opens (by the command's name); empty for none.
ui::Screen::Factory screenFor(const QString &command);

} // namespace app
