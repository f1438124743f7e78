#pragma once

// The rules of the first-run wizard: its entries with their labels and defaults, their first
// texts, and the window's size and place on the screen.

#include <QDate>
#include <QRect>
#include <QSize>
#include <QString>

#include <string_view>
#include <vector>

namespace arvesto {

class ConfigManager;

// The wizard's one month entry; its text goes to the four `luna_minima_<id>` settings.
inline constexpr std::string_view WIZARD_MONTH_KEY = "luna_minima";

struct WizardField {
    std::string_view key;  // a setting key, or WIZARD_MONTH_KEY
    QString label;
    QString default_text;  // empty for the month, whose default is the current month
};

// The wizard's entries in their order: four source folders, the destination, five templates
// and the month.
const std::vector<WizardField>& wizard_fields();

// "YYYY.MM" of the given day.
QString month_text(QDate day);

// An entry's first text: the stored value of its setting (for the month, of
// `luna_minima_declaratii`) when present and not empty, else its default (for the month, the
// month of `today`).
QString wizard_initial_text(const ConfigManager& config, const WizardField& field, QDate today);

// Width min(1000, 65% of the screen's), height min(850, 90% of its), products cut toward zero;
// centred, the top edge never above the screen's.
QRect wizard_geometry(QSize screen);

}  // namespace arvesto
