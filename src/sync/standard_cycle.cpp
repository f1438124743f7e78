#include "sync/standard_cycle.h"

#include "sync/sync_declaratii.h"
#include "sync/sync_facturi.h"
#include "sync/sync_generic.h"

namespace arvesto {

std::vector<ModuleRun> standard_cycle() {
    return {
        {QStringLiteral("declaratii"), sync_declaratii},
        {QStringLiteral("facturi"), sync_facturi},
        {QStringLiteral("spv"), sync_spv},
        {QStringLiteral("etransport"), sync_etransport},
    };
}

}  // namespace arvesto
