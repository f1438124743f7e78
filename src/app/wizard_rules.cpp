#include "app/wizard_rules.h"

#include "settings/config_manager.h"

#include <algorithm>
#include <string>

namespace arvesto {

const std::vector<WizardField>& wizard_fields() {
    static const std::vector<WizardField> fields = {
        {"folder_declaratii", "Declarații ANAF (ex: W:\\Arhiva)", "W:\\Arhiva"},
        {"folder_facturi", "eFacturi (ex: W:\\FACTURI)", "W:\\FACTURI"},
        {"folder_spv", "SPV (ex: W:\\SPV)", "W:\\SPV"},
        {"folder_etransport", "e-Transport (ex: W:\\eTransport)", "W:\\eTransport"},
        {"folder_dest", "Drive Kelmora (ex: Z:\\)", "Z:\\"},
        {"dest_declaratii",
         "Declarații ANAF:", "03. Contabilitate\\04. Declaratii ANAF\\{AN_LUNA}"},
        {"dest_facturi_intrare", "eFacturi - Intrări:",
         "03. Contabilitate\\03. Acte primare\\{AN_LUNA}\\1. Intrari\\1. eFacturi"},
        {"dest_facturi_iesire", "eFacturi - Ieșiri:",
         "03. Contabilitate\\03. Acte primare\\{AN_LUNA}\\2. Iesiri\\1. eFacturi"},
        {"dest_spv", "SPV:", "03. Contabilitate\\05. SPV\\{AN_LUNA}"},
        {"dest_etransport", "e-Transport:", "03. Contabilitate\\06. eTransport\\{AN_LUNA}"},
        {WIZARD_MONTH_KEY, "De la ce lună să sincronizeze (format: YYYY.MM):", ""},
    };
    return fields;
}

QString month_text(QDate day) {
    return day.toString(u"yyyy.MM");
}

QString wizard_initial_text(const ConfigManager& config, const WizardField& field, QDate today) {
    const bool month = std::string(field.key) == WIZARD_MONTH_KEY;
    const QString stored = config.get_text(month ? "luna_minima_declaratii" : field.key);
    if (!stored.isEmpty()) return stored;
    return month ? month_text(today) : field.default_text;
}

QRect wizard_geometry(QSize screen) {
    const int sw = screen.width();
    const int sh = screen.height();
    // Whole-number arithmetic: 0.65 and 0.9 have no exact binary form.
    const int width = std::min(1000, static_cast<int>(static_cast<long long>(sw) * 65 / 100));
    const int height = std::min(850, static_cast<int>(static_cast<long long>(sh) * 9 / 10));
    return QRect((sw - width) / 2, std::max(0, (sh - height) / 2), width, height);
}

}  // namespace arvesto
