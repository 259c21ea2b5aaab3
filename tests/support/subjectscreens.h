#pragma once

#include "engine/statement.h"
#include "ui/prompt.h"
#include "ui/screen.h"

#include <QString>

#include <memory>

class FakePrompter;

// Any entry, query or modification screen of the subjects, made by its class name as the
// program would open it: a query screen with `adminFlag` to hand on, a modification screen
// over `query` with `adminFlag`. Not shown yet. A name that is none of them ends the run.
std::unique_ptr<ui::Screen> makeScreen(const QString &name, const Statement &query = {}, qint16 adminFlag = 1);

// Data-driven layout cases of the subject screens: the columns screen (its class name), title,
// client (its size) and tabOrder (controls in the order the Tab key reaches them).
void addLayoutColumns();
// The current case's screen, made as makeScreen makes it and shown, once it has what every
// screen has: its name, title, fixed client size and tab order, 宋体 10.5 pt in Text1, every
// input empty and every date picker at 11 May 2004. Null when that failed.
std::unique_ptr<ui::Screen> openLayoutCase(const Statement &query = {});

// "返回" pressed on a modification screen, shown: it closes and hands over to a fresh query
// screen named `query`, nothing chosen in its first field box.
void checkBackOpensAFreshQuery(ui::Screen &modification, const QString &query);

// A query screen after "查询": it said nothing, closed and handed `expected` over, as QuerySql,
// to the modification screen it opens next.
void checkHandedOver(ui::Screen &query, const FakePrompter &prompter, const Statement &expected);
// A query screen after "查询" refused: it told `prompt` only, stays open and hands nothing over.
void checkQueryRefused(ui::Screen &query, const FakePrompter &prompter, const ui::Prompt &prompt);
