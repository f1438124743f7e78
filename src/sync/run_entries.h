#pragma once

// The run's own log lines: its header and summary, and a document's failure or deferral.

#include "sync/run_output.h"

#include <QString>

namespace arvesto {

// The header: the title line between the equals line and the three settings lines.
void log_header(RunOutput& out, const QString& title, const QString& folder_src,
                const QString& folder_dest, const QString& luna_minima);

// The summary; `label` names the module in "📈 REZUMAT {label}:" and "✅ TOTAL {label} COPIATE".
void log_summary(RunOutput& out, const QString& label, const QString& luna_minima,
                 const RunTotals& totals);

// "❌ [{firma}] Eroare {fisier}: {e}"
void log_file_error(RunOutput& out, const QString& firma, const QString& fisier,
                    const QString& error);
// "⚠️ [{firma}] În curs de scriere, reluat la ciclul următor: {fisier}": a document or an
// archive being written was left for the next cycle. Neither a transfer nor a failure for the
// statistics.
void log_deferred(RunOutput& out, const QString& firma, const QString& fisier);

// The equals and hyphen lines that frame a run's log.
extern const QString EQUALS_LINE;
extern const QString HYPHEN_LINE;

}  // namespace arvesto
