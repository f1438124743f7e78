#pragma once

#include "sync/module_context.h"

#include <QString>
#include <QStringList>

namespace arvesto {

// The invoice run: the files lying directly in "P" (incoming) and "T" (outgoing) of each
// admitted month go to the one best-matching client folder, by the two destination templates of
// `module`; ZIP archives are unpacked.
void sync_facturi(ModuleContext& ctx, const Module& module);

// The candidate list as the multiple-match entry writes it: ['ALFA SRL', "D'ARTA SRL"].
QString lista_candidati(const QStringList& candidati);

}  // namespace arvesto
