/*
 * Holds the constant module table and the searches over it, along with the two-way translation
 * between run states and their texts. Other code gets references and pointers into the table
 * itself, which lasts as long as the program, so nothing is copied or freed. The searches are
 * linear and return null, an empty text or no value when no row matches.
 */
#include "settings/modules.h"

namespace arvesto {
namespace {

// A module row holds only a span over its templates, so these arrays need static storage to
// outlive every use of the row. {AN_LUNA} stays in the text as written here.
constexpr std::array<DestTemplate, 1> DEST_DECLARATII = {{
    {"dest_declaratii", "03. Contabilitate\\04. Declaratii ANAF\\{AN_LUNA}"},
}};
constexpr std::array<DestTemplate, 2> DEST_FACTURI = {{
    {"dest_facturi_intrare",
     "03. Contabilitate\\03. Acte primare\\{AN_LUNA}\\1. Intrari\\1. eFacturi"},
    {"dest_facturi_iesire",
     "03. Contabilitate\\03. Acte primare\\{AN_LUNA}\\2. Iesiri\\1. eFacturi"},
}};
constexpr std::array<DestTemplate, 1> DEST_SPV = {{
    {"dest_spv", "03. Contabilitate\\05. SPV\\{AN_LUNA}"},
}};
constexpr std::array<DestTemplate, 1> DEST_ETRANSPORT = {{
    {"dest_etransport", "03. Contabilitate\\06. eTransport\\{AN_LUNA}"},
}};

// Fields are filled by position, and many neighbours share a type, so two swapped texts would
// still compile. Row order decides the key order of the default settings, and the first row is the
// logger's default. Logger builds its key as "log_" plus the id, so each log_key must keep that
// form: "spv" goes with "log_spv".
const std::array<Module, MODULE_COUNT> MODULES = {{
    {"declaratii", u"Declarații", u"📋 Declarații", u"#2196F3", u"📋 Declarații ANAF",
     u"Sincronizare declarații fiscale", "folder_declaratii", DEST_DECLARATII,
     "luna_minima_declaratii", "sync_declaratii", "log_declaratii", "log_declaratii.txt",
     RunKind::Declaratii, u"R_"},
    {"facturi", u"eFacturi", u"🧾 eFacturi", u"#FF9800", u"🧾 eFacturi",
     u"Sincronizare facturi (intrări/ieșiri)", "folder_facturi", DEST_FACTURI,
     "luna_minima_facturi", "sync_facturi", "log_facturi", "log_facturi.txt", RunKind::Facturi,
     u""},
    {"spv", u"SPV", u"📨 SPV", u"#9C27B0", u"📨 SPV", u"Documente Spațiu Privat Virtual",
     "folder_spv", DEST_SPV, "luna_minima_spv", "sync_spv", "log_spv", "log_spv.txt", RunKind::Flat,
     u""},
    {"etransport", u"e-Transport", u"🚛 e-Transport", u"#F44336", u"🚛 e-Transport",
     u"Documente e-Transport", "folder_etransport", DEST_ETRANSPORT, "luna_minima_etransport",
     "sync_etransport", "log_etransport", "log_etransport.txt", RunKind::Flat, u""},
}};

struct StateName {
    ModuleState state;
    QStringView text;
};

// Both directions read this table, so a state without a row would turn into an empty text and
// could not be read back.
constexpr std::array<StateName, 4> STATE_NAMES = {{
    {ModuleState::Running, u"running"},
    {ModuleState::Success, u"success"},
    {ModuleState::Error, u"error"},
    {ModuleState::Stopped, u"stopped"},
}};

}  // namespace

const std::array<Module, MODULE_COUNT>& modules() {
    return MODULES;
}

std::size_t module_index(const Module& module) {
    // The subtraction holds only for a reference into the table, such as one from modules() or
    // find_module: the third row gives 2. A copied Module lies outside the array and has no valid
    // index.
    return static_cast<std::size_t>(&module - MODULES.data());
}

const Module* find_module(QStringView id) {
    for (const Module& module : MODULES) {
        if (id == QLatin1StringView(module.id.data(), qsizetype(module.id.size()))) return &module;
    }
    return nullptr;
}

const Module* find_module_by_label(QStringView label) {
    for (const Module& module : MODULES) {
        // The match is exact, letter case and diacritics included: "Declarații" finds the first
        // row, "Declaratii" finds none.
        if (label == module.label) return &module;
    }
    return nullptr;
}

QString module_state_text(ModuleState state) {
    for (const StateName& name : STATE_NAMES) {
        if (name.state == state) return name.text.toString();
    }
    return {};
}

std::optional<ModuleState> module_state_from_text(QStringView text) {
    for (const StateName& name : STATE_NAMES) {
        if (name.text == text) return name.state;
    }
    return std::nullopt;
}

}  // namespace arvesto
