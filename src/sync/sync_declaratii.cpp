#include "sync/sync_declaratii.h"

namespace arvesto {

// Placeholder until the run lands: does nothing.
void sync_declaratii(ModuleContext&) {}

}  // namespace arvesto
