#include "sync/sync_facturi.h"

#include "platform/file_ops.h"
#include "platform/fs_error_text.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "settings/config_manager.h"
#include "sync/copy_batch.h"
#include "sync/copy_or_unpack.h"
#include "sync/destination_folder.h"
#include "sync/matching.h"
#include "sync/month_paths.h"
#include "sync/month_walk.h"
#include "sync/months.h"
#include "sync/run_entries.h"
#include "sync/run_frame.h"

#include <QChar>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace arvesto {

namespace {

bool is_printable(char32_t c) {
    if (c == U' ') {
        return true;
    }
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Separator_Space:
            return false;
        default:
            return true;
    }
}

QString hex_escape(char32_t c) {
    if (c < 0x100) {
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    }
    if (c < 0x10000) {
        return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
}

// One name of the candidate list, quoted and escaped.
QString quoted(const QString& name) {
    const QChar quote = name.contains(QLatin1Char('\'')) && !name.contains(QLatin1Char('"'))
                            ? QLatin1Char('"')
                            : QLatin1Char('\'');
    QString text(quote);
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = name.at(i).unicode();
        if (name.at(i).isHighSurrogate() && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
            ++i;
        }
        if (c == U'\\' || c == quote.unicode()) {
            text += QLatin1Char('\\');
            text += QChar(static_cast<char16_t>(c));
        } else if (c == U'\t') {
            text += QStringLiteral("\\t");
        } else if (c == U'\n') {
            text += QStringLiteral("\\n");
        } else if (c == U'\r') {
            text += QStringLiteral("\\r");
        } else if (!is_printable(c)) {
            text += hex_escape(c);
        } else {
            text += QString::fromUcs4(&c, 1);
        }
    }
    text += quote;
    return text;
}

// The documents lying directly in the kind's source folder, for one month, into `dest_folder` in
// `client_folder`: `entries`, its listing, or none when it could not be listed (`listing_error`
// says why).
void copy_kind(RunOutput& out, const QString& source_folder,
               const std::optional<std::vector<platform::DirEntry>>& entries,
               const platform::FsError& listing_error, const QString& client_folder,
               const QString& dest_folder, const QString& firma) {
    QString error;
    const std::optional<DestFolder> dest =
        open_destination(out, client_folder, dest_folder, false, error);
    if (!dest) {
        out.log(QStringLiteral("❌ [") + firma + QStringLiteral("] Nu pot crea folder: ") + error);
        return;
    }
    if (!entries) {
        out.log(QStringLiteral("⚠️ [") + firma + QStringLiteral("] Nu pot lista sursa: ") +
                describe(listing_error));
        return;
    }
    for (const platform::DirEntry& entry : *entries) {
        // Every file of a source folder is a document, one that begins like a temporary too.
        if (entry.type != platform::EntryType::file) {
            continue;
        }
        const QString fisier = from_native(entry.name);
        copy_or_unpack(out, path_join(source_folder, fisier), fisier, dest_folder, dest->present,
                       firma);
    }
}

// The two kinds of a month folder: its sub-folder and the destination template of its
// documents.
struct Kind {
    QString tip;                 // "P" (incoming) or "T" (outgoing)
    const DestTemplate& sablon;  // its destination template
};

// One month of the company: each kind's documents into the client folder's month folder of
// the kind's template, both templates read afresh.
void copy_month(Run& run, const QString& firma, const QString& company_folder,
                const QString& client_folder, const Luna& luna) {
    const std::array<Kind, 2> kinds = {
        Kind{QStringLiteral("P"), run.module.dest_templates[0]},
        Kind{QStringLiteral("T"), run.module.dest_templates[1]},
    };
    std::array<QString, 2> sabloane;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        sabloane[k] = run.config.get_text(kinds[k].sablon.key, kinds[k].sablon.default_template());
    }
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const QString source_folder = path_join(path_join(company_folder, luna.nume), kinds[k].tip);
        // The listing says whether the kind's folder is there; only when its failure does not
        // say so is the folder looked for, to tell a missing kind from one that cannot be read.
        std::optional<std::vector<platform::DirEntry>> entries(std::in_place);
        platform::FsError listing_error;
        if (!platform::list_directory(to_native(source_folder), *entries, listing_error)) {
            if (platform::no_folder_there(listing_error) ||
                !platform::is_directory(to_native(source_folder))) {
                continue;
            }
            entries.reset();
        }
        run.site.pas = QStringLiteral("copying the documents of ") + kinds[k].tip;
        QString error;
        const std::optional<QString> dest_folder =
            month_destination(client_folder, sabloane[k], luna.an_luna_path, error);
        if (!dest_folder) {
            run.out.log(QStringLiteral("❌ [") + firma + QStringLiteral("] Nu pot crea folder: ") +
                        error);
            continue;
        }
        copy_kind(run.out, source_folder, entries, listing_error, client_folder, *dest_folder,
                  firma);
    }
}

// The client folder of the company: the only compatible one, or the best-scoring of several,
// which the log names with the candidates. None when no client folder is compatible.
std::optional<QString> choose_client(Run& run, const QString& firma) {
    QStringList destinatii_gasite = compatible_names(run, firma);
    if (destinatii_gasite.isEmpty()) {
        return std::nullopt;
    }
    if (destinatii_gasite.size() == 1) {
        return destinatii_gasite.constFirst();
    }
    run.site.pas = QStringLiteral("choosing among several client folders");
    destinatii_gasite = run.matching.sorteaza_candidati(firma, destinatii_gasite);
    const QString& ales = destinatii_gasite.constFirst();
    run.out.log(QStringLiteral("⚠️ [") + firma + QStringLiteral("] Potriviri multiple: ") +
                lista_candidati(destinatii_gasite) + QStringLiteral(". Ales: ") + ales);
    return ales;
}

// One company: its admitted months go to its one client folder.
std::optional<Failure> sync_company(Run& run, const QString& firma) {
    const std::optional<QString> folder_dest_firma = choose_client(run, firma);
    if (!folder_dest_firma) {
        run.out.company_without_destination(firma);
        return std::nullopt;
    }
    const QString client_folder = path_join(run.start.folder_dest, *folder_dest_firma);

    const QString company_folder = path_join(run.start.folder_src, firma);
    platform::FsError fs_error;
    const std::optional<std::vector<platform::DirEntry>> luni_disponibile =
        month_entries(run, company_folder, fs_error);
    if (!luni_disponibile) {
        run.out.log(QStringLiteral("⚠️ [") + firma + QStringLiteral("] Nu pot citi folder: ") +
                    describe(fs_error));
        return std::nullopt;
    }
    if (luni_disponibile->empty()) {
        return std::nullopt;
    }
    return copy_company(
        run, firma, entry_names(*luni_disponibile), an_luna_dupa_punct,
        [&](const Luna& luna) { copy_month(run, firma, company_folder, client_folder, luna); });
}

}  // namespace

QString lista_candidati(const QStringList& candidati) {
    QStringList items;
    items.reserve(candidati.size());
    for (const QString& name : candidati) {
        items.append(quoted(name));
    }
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void sync_facturi(ModuleContext& ctx, const Module& module) {
    const RunNames names{QStringLiteral("sync_facturi"), QStringLiteral("❌ Eroare generală: "),
                         QStringLiteral("FACTURI")};
    run_module(ctx, module, names, [](Run& run) { return run_companies(run, sync_company); });
}

}  // namespace arvesto
