#pragma once

#include "sync/module_context.h"

#include <vector>

namespace arvesto {

// The runs of the modules of modules(), in their order, each by its module's run kind.
std::vector<ModuleRun> standard_cycle();

}  // namespace arvesto
