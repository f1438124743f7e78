#pragma once

#include "sync/module_context.h"

namespace arvesto {

// The declarations run: every file under each admitted month folder goes, with its sub-folder
// structure, to every matching client folder; ZIP archives are unpacked instead of copied.
void sync_declaratii(ModuleContext& ctx);

}  // namespace arvesto
