#pragma once

#include "settings/modules.h"
#include "settings/text_rules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace arvesto {

class ConfigManager;

// What the module logs say was transferred in a period.
struct StatisticsRecord {
    qint64 total = 0;  // counted entries of the selected modules together
    // Counted entries per module, in the order of modules(); 0 for a module not selected.
    std::array<qint64, MODULE_COUNT> per_module{};
    QList<std::pair<QString, qint64>>
        per_firma;          // counted entries per company, first counted first
    QStringList all_firme;  // every company longer than 2 characters in the period, once
    QStringList recent;     // the newest 500 counted lines, trimmed, oldest first

    qint64 count(const Module& module) const { return per_module[module_index(module)]; }
};

// The module labels of the statistics, "Toate" (all four modules) first.
QStringList module_labels();

// Reads the module logs named by the settings log_<id>, each after its rotated copies (oldest
// first, those rotated before the period left out), and counts the files copied or
// extracted from `start_date` on, for the module of `module_filter` (a module label, "Toate"
// or a module id) and the company `selected_firma` ("Toate" for every company, otherwise
// compared exactly). A module without a readable log counts 0. None when the reading fails
// in any other way.
std::optional<StatisticsRecord> parse_logs(const ConfigManager& config, LocalDateTime start_date,
                                           const QString& module_filter,
                                           const QString& selected_firma = QStringLiteral("Toate"));

// The `count` companies with the most entries, equal counts in the order first counted.
QList<std::pair<QString, qint64>> top_firme(const StatisticsRecord& record, qsizetype count);

// The names sorted by their upper-case forms, code point by code point; names with equal
// upper-case forms keep their order.
QStringList sorted_firme(const QStringList& names);

}  // namespace arvesto
