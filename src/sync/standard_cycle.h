#pragma once

#include "sync/module_context.h"

#include <vector>

namespace arvesto {

// The four module runs in cycle order: declaratii, facturi, spv, etransport.
std::vector<ModuleRun> standard_cycle();

}  // namespace arvesto
