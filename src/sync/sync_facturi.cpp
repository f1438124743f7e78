#include "sync/sync_facturi.h"

namespace arvesto {

// Placeholder until the run lands: does nothing.
void sync_facturi(ModuleContext&) {}

}  // namespace arvesto
