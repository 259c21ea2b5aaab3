#pragma once

#include <QtGlobal>

#include <functional>

namespace exchange {

// Told how many rows are done so far, every few hundred rows; false cancels the work.
using RowProgress = std::function<bool(qint64 rowsDone)>;

} // namespace exchange
