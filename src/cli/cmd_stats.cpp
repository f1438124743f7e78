// arvesto-sync stats: the statistics of the module logs, as the statistics tab counts them.
#include "cli/command.h"
#include "cli/session.h"
#include "stats/log_stats.h"
#include "stats/periods.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace arvesto::cli {
namespace {

// The plain text's heading spells this number out, so the two must change together.
constexpr qsizetype TOP_FIRME = 10;
// Limits the plain text only, whose heading takes the number from here; the JSON holds every
// recent line of the record.
constexpr qsizetype RECENT_SHOWN = 20;

// "Toate" stands for no restriction in both filters. `since` and `period` are never both set in a
// result of parse_options; when neither is, run_stats falls back to the last month.
struct StatsOptions {
    std::optional<QString> since;
    std::optional<QString> period;
    QString module = QStringLiteral("Toate");
    QString firma = QStringLiteral("Toate");
    bool json = false;
};

// The options, or none when they do not form a valid request.
std::optional<StatsOptions> parse_options(const QStringList& args) {
    StatsOptions options;
    // Kept apart from the defaults in `options`, so that a repeated --module or --firma is noticed
    // even when its first value was "Toate".
    std::optional<QString> module;
    std::optional<QString> firma;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--json")) {
            if (options.json) return std::nullopt;
            options.json = true;
            continue;
        }
        // Each option that takes a value points this at its own slot, so the checks and the
        // assignment below are written once for all four.
        std::optional<QString>* target = nullptr;
        if (option == QLatin1String("--since"))
            target = &options.since;
        else if (option == QLatin1String("--period"))
            target = &options.period;
        else if (option == QLatin1String("--module"))
            target = &module;
        else if (option == QLatin1String("--firma"))
            target = &firma;
        // Refuses an unknown option, a repeated one and one with no value after it. The value
        // itself is taken as it stands, even if it begins with dashes: in `--firma --json` the
        // company is "--json".
        if (target == nullptr || target->has_value() || i + 1 == args.size()) return std::nullopt;
        *target = args[++i];
    }
    // Both would set the start of the span, so only one may be given. Period and module must be
    // exact labels from their lists; a company name is passed on unchecked.
    if (options.since && options.period) return std::nullopt;
    if (options.period && !period_labels().contains(*options.period)) return std::nullopt;
    if (module && !module_labels().contains(*module)) return std::nullopt;
    if (module) options.module = *module;
    if (firma) options.firma = *firma;
    return options;
}

// The JSON library expects its strings in UTF-8, which is what toStdString gives.
std::string utf8(const QString& text) {
    return text.toStdString();
}

// An ordered object keeps its keys as inserted: the total, one count per module id, then the
// lists. Nothing is shortened as in the plain text, and the recent lines stay in the record's
// order, where plain_text walks them from the end.
QString json_text(const StatisticsRecord& record) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["total"] = record.total;
    for (const Module& module : modules()) object[std::string(module.id)] = record.count(module);
    nlohmann::ordered_json per_firma = nlohmann::ordered_json::object();
    for (const auto& [firma, count] : record.per_firma) per_firma[utf8(firma)] = count;
    object["per_firma"] = std::move(per_firma);
    nlohmann::ordered_json all_firme = nlohmann::ordered_json::array();
    for (const QString& firma : sorted_firme(record.all_firme)) all_firme.push_back(utf8(firma));
    object["all_firme"] = std::move(all_firme);
    nlohmann::ordered_json recent = nlohmann::ordered_json::array();
    for (const QString& line : record.recent) recent.push_back(utf8(line));
    object["recent"] = std::move(recent);
    return QString::fromStdString(
               object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
           QLatin1Char('\n');
}

// `period` is only shown, not interpreted: it is a period label or the text given to --since. The
// company is added to the heading only when the statistics are limited to one.
QString plain_text(const StatisticsRecord& record, const QString& period, const QString& firma) {
    const QString firma_label =
        firma == QLatin1String("Toate") ? QString() : QStringLiteral(" - ") + firma;
    QString text = QStringLiteral("📊 Rezumat - %1%2\n").arg(period, firma_label);
    text += QStringLiteral("📁 Total Fișiere: %1\n").arg(record.total);
    for (const Module& module : modules())
        text += QStringLiteral("%1: %2\n").arg(module.stats_title).arg(record.count(module));
    if (!record.per_firma.isEmpty()) {
        text += QStringLiteral("\n🏢 Top 10 Firme (Fișiere Sincronizate)\n");
        // The count is padded to eight characters to form a column, and the name goes in last so
        // that a percent sign in it is left alone.
        for (const auto& [name, count] : top_firme(record, TOP_FIRME))
            text += QStringLiteral("%1  %2\n").arg(count, 8).arg(name);
    }
    if (!record.recent.isEmpty()) {
        text += QStringLiteral("\n⏱️ Activitate Recentă (Ultimele %1 operațiuni)\n")
                    .arg(RECENT_SHOWN);
        // With 50 lines this is 30, and the loop prints 49 down to 30; with 5 lines the difference
        // is -15, raised to 0, and all five are printed. Both numbers must be signed, as the loop
        // may end at -1.
        const qsizetype oldest_shown = std::max<qsizetype>(0, record.recent.size() - RECENT_SHOWN);
        for (qsizetype i = record.recent.size() - 1; i >= oldest_shown; --i)
            text += record.recent[i] + QLatin1Char('\n');
    }
    return text;
}

// Bad options and a bad timestamp are answered with the usage text before the session is opened.
// Failing to open it or to read the logs gives 1.
int run_stats(const QStringList& args) {
    const std::optional<StatsOptions> options = parse_options(args);
    if (!options) return usage_error();
    LocalDateTime start_date;
    QString period;
    if (options->since) {
        const auto since = parse_timestamp(QStringView(*options->since));
        if (!since) return usage_error();
        start_date = *since;
        period = *options->since;
    } else {
        // A label given by the user has already been checked by parse_options. The same text picks
        // the start date and appears in the heading.
        period = options->period.value_or(QStringLiteral("Ultima lună"));
        start_date = period_start(period, local_now());
    }

    std::optional<Session> session = open_session();
    if (!session) return 1;
    const std::optional<StatisticsRecord> record =
        parse_logs(*session->config, start_date, options->module, options->firma);
    // No record means that reading failed. A record that counted nothing is still printed, with
    // zeros, and ends with 0.
    if (!record) {
        err(QStringLiteral("arvesto-sync: ❌ Eroare la citirea logurilor.\n"));
        return 1;
    }
    out(options->json ? json_text(*record) : plain_text(*record, period, options->firma));
    return 0;
}

const bool registered = register_command({
    QStringLiteral("stats"),
    40,
    QStringLiteral(
        "  arvesto-sync stats [--since \"YYYY-MM-DD HH:MM:SS\" | --period LABEL] [--module LABEL]\n"
        "                    [--firma NAME] [--json]\n"
        "                                         files copied or extracted, from the module logs\n"
        "                                         (period: Astăzi, Ultima săptămână, Ultima lună,\n"
        "                                         Ultimele 3 luni, An curent, Toate; module: "
        "Toate,\n"
        "                                         Declarații, eFacturi, SPV, e-Transport; by "
        "default\n"
        "                                         Ultima lună, every module, every company)"),
    run_stats,
});

}  // namespace
}  // namespace arvesto::cli
