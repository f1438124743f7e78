#pragma once

#include "sync/module_context.h"

#include <string>

namespace arvesto {

// The run shared by SPV and e-Transport: every PDF under each admitted month folder goes,
// flattened, into the month's folder of every matching client folder. `module` gives its
// settings keys.
void sync_generic(ModuleContext& ctx, const Module& module);

}  // namespace arvesto
