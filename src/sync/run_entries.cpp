#include "sync/run_entries.h"

namespace arvesto {

const QString EQUALS_LINE = QString(60, QLatin1Char('='));
const QString HYPHEN_LINE = QString(40, QLatin1Char('-'));

void log_header(RunOutput& out, const QString& title, const QString& folder_src,
                const QString& folder_dest, const QString& luna_minima) {
    out.log(EQUALS_LINE);
    out.log(title);
    out.log(QStringLiteral("   Sursă: ") + folder_src);
    out.log(QStringLiteral("   Destinație: ") + folder_dest);
    out.log(QStringLiteral("   Luna minimă: ") + luna_minima);
}

void log_summary(RunOutput& out, const QString& label, const QString& luna_minima,
                 const RunTotals& totals) {
    out.log(HYPHEN_LINE);
    out.log(QStringLiteral("📈 REZUMAT ") + label + QStringLiteral(":"));
    out.log(QStringLiteral("   Total firme în sursă: ") + QString::number(totals.firme));
    out.log(QStringLiteral("   Firme procesate (cu luni >= ") + luna_minima +
            QStringLiteral("): ") + QString::number(totals.firme_procesate));
    const qsizetype fara = totals.firme_fara_dest.size();
    out.log(QStringLiteral("   Firme fără folder în destinație: ") + QString::number(fara));
    if (fara > 0) {
        out.log(QString());
        out.log(QStringLiteral("⚠️ FIRME FĂRĂ DESTINAȚIE (") + QString::number(fara) +
                QStringLiteral("):"));
        for (const QString& firma : totals.firme_fara_dest) {
            out.log(QStringLiteral("   🚫 ") + firma);
        }
    }
    out.log(QString());
    out.log(QStringLiteral("✅ TOTAL ") + label + QStringLiteral(" COPIATE: ") +
            QString::number(totals.total_copiate));
    out.log(EQUALS_LINE);
}

void log_file_error(RunOutput& out, const QString& firma, const QString& fisier,
                    const QString& error) {
    out.log(file_error_entry(firma, fisier, error));
}

void log_deferred(RunOutput& out, const QString& firma, const QString& fisier) {
    out.log(QStringLiteral("⚠️ [") + firma +
            QStringLiteral("] În curs de scriere, reluat la ciclul următor: ") + fisier);
}

}  // namespace arvesto
