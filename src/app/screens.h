#pragma once

#include <functional>

#include <QString>

namespace app {

// What a menu command does when chosen (by the command's name); empty for none.
// Most commands open one screen modally, fresh each time (ui::runScreens).
std::function<void()> commandAction(const QString &command);

} // namespace app
