/*
 * Turns the module table into the engine's cycle: a module's run kind picks a function, and a
 * closure binds the two, leaving only the context to supply.
 */
#include "sync/standard_cycle.h"

#include "sync/sync_declaratii.h"
#include "sync/sync_facturi.h"
#include "sync/sync_generic.h"

namespace arvesto {

namespace {

using KindRun = void (*)(ModuleContext&, const Module&);

KindRun run_of(RunKind kind) {
    switch (kind) {
        case RunKind::Declaratii:
            return sync_declaratii;
        case RunKind::Facturi:
            return sync_facturi;
        case RunKind::Flat:
            break;
    }
    return sync_generic;
}

}  // namespace

std::vector<ModuleRun> standard_cycle() {
    std::vector<ModuleRun> cycle;
    for (const Module& module : modules()) {
        const KindRun run = run_of(module.run_kind);
        // The closure holds `module` by reference, so its table must outlive the cycle.
        cycle.push_back(
            {module.id_text(), [&module, run](ModuleContext& ctx) { run(ctx, module); }});
    }
    return cycle;
}

}  // namespace arvesto
