#pragma once

// What bringing a database up to date needs of the records the program keeps: a copy of the
// database before it changes (records/backup), and the receipts given before receipts kept what
// they printed completed (records/receipts). Called once at start, before a database is opened:
// the engine brings no database up to date without it.
namespace upgrades {

void install();

} // namespace upgrades
