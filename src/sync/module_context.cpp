#include "sync/module_context.h"

#include "settings/logger.h"

namespace arvesto {

bool ModuleContext::log(const QString& msg) const {
    return log_all(QStringList{msg});
}

bool ModuleContext::log_all(const QStringList& entries) const {
    if (logger.log_all(entries, module_id)) return true;
    log_incomplete = true;
    return false;
}

}  // namespace arvesto
