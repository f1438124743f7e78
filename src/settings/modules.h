#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace arvesto {

// A destination template of a module: its settings key and its default text.
struct DestTemplate {
    std::string_view key;
    std::string_view default_text;

    QString default_template() const {
        return QString::fromUtf8(default_text.data(), qsizetype(default_text.size()));
    }
};

// Which of the three runs copies a module's documents: declarations keep their folders and go to
// every matching client, invoices go to the best-matching client, the flat run gathers PDF files.
enum class RunKind { Declaratii, Facturi, Flat };

// Everything the program knows about one module, in one row: the settings keys it owns, the
// names its log and the window give it.
struct Module {
    std::string_view id;           // "declaratii": names the module's settings and its log
    QStringView label;             // the statistics' filter label, "Declarații"
    QStringView stats_title;       // the statistics' summary card, "📋 Declarații"
    QStringView stats_color;       // that card's colour
    QStringView card_title;        // the status card, "📋 Declarații ANAF"
    QStringView card_description;  // the status card's second row
    std::string_view folder_key;   // the source archive, "folder_declaratii"
    std::span<const DestTemplate> dest_templates;  // one, or two for invoices (in, out)
    std::string_view luna_minima_key;              // the starting month, "luna_minima_declaratii"
    std::string_view sync_key;                     // on/off, "sync_declaratii"
    std::string_view log_key;                      // the log's path, "log_declaratii"
    std::string_view log_file_name;                // the log's default name in the logs folder
    RunKind run_kind;
    QStringView stats_uncounted_prefix;  // names the statistics leave out ("R_"), or empty

    QString id_text() const { return QString::fromLatin1(id.data(), qsizetype(id.size())); }
};

inline constexpr std::size_t MODULE_COUNT = 4;

// The four modules in cycle order: declaratii, facturi, spv, etransport.
const std::array<Module, MODULE_COUNT>& modules();
// The module's place in modules(), from 0.
std::size_t module_index(const Module& module);

// The module with this id, or none.
const Module* find_module(QStringView id);
// The module whose statistics label this is, or none.
const Module* find_module_by_label(QStringView label);

// What a module run reports about itself.
enum class ModuleState { Running, Success, Error, Stopped };

// "running", "success", "error", "stopped": the state as text is written or shown.
QString module_state_text(ModuleState state);
// The state a text names, or none for any other text.
std::optional<ModuleState> module_state_from_text(QStringView text);

}  // namespace arvesto
