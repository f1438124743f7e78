#include "app/wizard_rules.h"

#include "settings/config_manager.h"
#include "settings/modules.h"

#include <algorithm>
#include <array>
#include <utility>

namespace arvesto {

namespace {

// Labels and defaults of the source folders, in the modules' order.
const std::array<std::pair<QStringView, QStringView>, 4> SOURCE_FIELDS = {{
    {u"Declarații ANAF (ex: W:\\Arhiva)", u"W:\\Arhiva"},
    {u"eFacturi (ex: W:\\FACTURI)", u"W:\\FACTURI"},
    {u"SPV (ex: W:\\SPV)", u"W:\\SPV"},
    {u"e-Transport (ex: W:\\eTransport)", u"W:\\eTransport"},
}};

// Labels of the templates, in the order of the modules' templates; their defaults are the
// settings' own.
const std::array<QStringView, 5> TEMPLATE_LABELS = {
    u"Declarații ANAF:", u"eFacturi - Intrări:", u"eFacturi - Ieșiri:", u"SPV:", u"e-Transport:"};

std::vector<WizardField> make_fields() {
    std::vector<WizardField> fields;
    for (std::size_t i = 0; i < modules().size(); ++i)
        fields.push_back({modules()[i].folder_key, SOURCE_FIELDS[i].first.toString(),
                          SOURCE_FIELDS[i].second.toString()});
    fields.push_back(
        {FOLDER_DEST.key, QStringLiteral("Drive Kelmora (ex: Z:\\)"), QStringLiteral("Z:\\")});
    std::size_t label = 0;
    for (const Module& module : modules()) {
        for (const DestTemplate& dest : module.dest_templates)
            fields.push_back(
                {dest.key, TEMPLATE_LABELS.at(label++).toString(), dest.default_template()});
    }
    fields.push_back(
        {WIZARD_MONTH_KEY, QStringLiteral("De la ce lună să sincronizeze (format: YYYY.MM):"), {}});
    return fields;
}

}  // namespace

const std::vector<WizardField>& wizard_fields() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<WizardField> fields = make_fields();
    return fields;
}

QString month_text(QDate day) {
    return day.toString(u"yyyy.MM");
}

QString wizard_initial_text(const ConfigManager& config, const WizardField& field, QDate today) {
    const bool month = field.key == WIZARD_MONTH_KEY;
    // The month entry's key is the wizard's own, so the first module's setting is read in its
    // place.
    const QString stored = config.get_text(month ? modules().front().luna_minima_key : field.key);
    if (!stored.isEmpty()) return stored;
    return month ? month_text(today) : field.default_text;
}

// On 1366 × 768 this gives 887 × 691 at (239, 38).
QRect wizard_geometry(QSize screen) {
    const int sw = screen.width();
    const int sh = screen.height();
    // Whole-number arithmetic: 0.65 and 0.9 have no exact binary form.
    const int width = std::min(1000, static_cast<int>(static_cast<long long>(sw) * 65 / 100));
    // The product is formed in long long so that it cannot overflow int before the division.
    const int height = std::min(850, static_cast<int>(static_cast<long long>(sh) * 9 / 10));
    return QRect((sw - width) / 2, std::max(0, (sh - height) / 2), width, height);
}

}  // namespace arvesto
