/*
 * Registers the engine's upgrade hooks: a backup copy before a database changes, and completing
 * issued receipts right after the step reaching the kept-receipts version.
 */
#include "records/upgrades.h"

#include "engine/schema.h"
#include "records/backup.h"
#include "records/receipts.h"

namespace upgrades {

void install()
{
    schema::setUpgrades({.copyBefore = [] { backup::copyBeforeUpgrade(); },
                         .afterStep = [](const QSqlDatabase &database, int version) {
                             if (version == schema::keptReceiptsVersion())
                                 receipts::completeIssued(database);
                         }});
}

} // namespace upgrades
