/*
 * Passes a run's message to the logger together with its module id.
 */
#include "sync/module_context.h"

#include "settings/logger.h"

namespace arvesto {

void ModuleContext::log(const QString& msg) const {
    logger.log(msg, module_id);
}

}  // namespace arvesto
