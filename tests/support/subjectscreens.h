#pragma once

#include "data/statement.h"
#include "ui/screen.h"

#include <QString>

#include <memory>

// Any entry, query or modification screen of the subjects, made by its class name as the
// program would open it: a query screen with `adminFlag` to hand on, a modification screen
// over `query` with `adminFlag`. Not shown yet. A name that is none of them ends the run.
std::unique_ptr<ui::Screen> makeScreen(const QString &name, const Statement &query = {}, qint16 adminFlag = 1);
