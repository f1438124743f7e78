#pragma once

#include "sync/module_context.h"

#include <string>

namespace arvesto {

// The run shared by SPV and e-Transport: every PDF under each admitted month folder goes,
// flattened, into the month's folder of every matching client folder. The module is
// ctx.module_id; its enable setting is "sync_" followed by it.
void sync_generic(ModuleContext& ctx, const std::string& folder_key, const std::string& dest_key,
                  const std::string& luna_key);

void sync_spv(ModuleContext& ctx);
void sync_etransport(ModuleContext& ctx);

}  // namespace arvesto
