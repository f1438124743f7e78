#include "sync/module_context.h"

#include "settings/logger.h"

namespace arvesto {

void ModuleContext::log(const QString& msg) const {
    logger.log(msg, module_id);
}

void ModuleContext::log_all(const QStringList& entries) const {
    logger.log_all(entries, module_id);
}

}  // namespace arvesto
