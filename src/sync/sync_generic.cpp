#include "sync/sync_generic.h"

namespace arvesto {

// Placeholder until the run lands: does nothing.
void sync_generic(ModuleContext&, const std::string&, const std::string&, const std::string&) {}

void sync_spv(ModuleContext& ctx) {
    sync_generic(ctx, "folder_spv", "dest_spv", "luna_minima_spv");
}

void sync_etransport(ModuleContext& ctx) {
    sync_generic(ctx, "folder_etransport", "dest_etransport", "luna_minima_etransport");
}

}  // namespace arvesto
