#pragma once

#include "sync/module_context.h"

namespace arvesto {

// The declarations run: every file under each admitted month folder goes, with its sub-folder
// structure, to every matching client folder; ZIP archives are unpacked instead of copied.
// `module` gives its settings keys.
void sync_declaratii(ModuleContext& ctx, const Module& module);

}  // namespace arvesto
