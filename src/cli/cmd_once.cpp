// arvesto-sync once [--module ID]... [--dry-run] [--workers N] [--json]: one cycle over the
// enabled modules.
#include "cli/command.h"
#include "cli/outcome_lines.h"
#include "cli/session.h"
#include "cli/sync_report.h"
#include "platform/console.h"
#include "sync/run_record.h"
#include "sync/standard_cycle.h"
#include "sync/sync_engine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <variant>

namespace arvesto::cli {
namespace {

struct OnceArguments {
    QStringList modules;  // the ids named, empty for every module
    bool dry_run = false;
    bool json = false;
    int workers = 0;  // automatic
};

QString module_ids() {
    QStringList ids;
    for (const Module& module : arvesto::modules()) ids.append(module.id_text());
    return ids.join(QStringLiteral(", "));
}

// The arguments, or the mistake that keeps them from forming a request.
std::variant<OnceArguments, QString> parse_arguments(const QStringList& args) {
    OnceArguments parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        const bool has_value = i + 1 < args.size();
        if (word == QLatin1String("--dry-run")) {
            parsed.dry_run = true;
        } else if (word == QLatin1String("--json")) {
            parsed.json = true;
        } else if (word == QLatin1String("--module")) {
            if (!has_value)
                return QStringLiteral("--module needs a module id (%1)").arg(module_ids());
            if (find_module(args[i + 1]) == nullptr)
                return QStringLiteral("unknown module %1 (the ids: %2)")
                    .arg(quoted(args[i + 1]), module_ids());
            parsed.modules.append(args[++i]);
        } else if (word == QLatin1String("--workers")) {
            if (!has_value) return workers_mistake({});
            const std::optional<int> workers = workers_argument(args[i + 1]);
            if (!workers) return workers_mistake(args[i + 1]);
            parsed.workers = *workers;
            ++i;
        } else if (find_module(word) != nullptr) {
            return QStringLiteral("once takes a module as --module %1, not %2")
                .arg(word, quoted(word));
        } else {
            return unknown_argument(QStringLiteral("once"), word);
        }
    }
    return parsed;
}

// The standard cycle, or only the runs of the modules named, still in cycle order.
std::vector<ModuleRun> chosen_cycle(const QStringList& modules) {
    std::vector<ModuleRun> cycle = standard_cycle();
    if (!modules.isEmpty())
        std::erase_if(cycle, [&](const ModuleRun& run) { return !modules.contains(run.id); });
    return cycle;
}

QString json_text(const std::vector<ModuleOutcome>& outcomes, const OnceArguments& arguments,
                  const QStringList& plan) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["dry_run"] = arguments.dry_run;
    nlohmann::ordered_json runs = nlohmann::ordered_json::array();
    for (const ModuleOutcome& outcome : outcomes) runs.push_back(outcome_json(outcome));
    object["modules"] = std::move(runs);
    if (arguments.dry_run) {
        nlohmann::ordered_json lines = nlohmann::ordered_json::array();
        for (const QString& line : plan) lines.push_back(line.toStdString());
        object["plan"] = std::move(lines);
    }
    return QString::fromStdString(
               object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
           QLatin1Char('\n');
}

// What the cycle's outcomes leave unsaid on the terminal: a module named but switched off,
// and settings not given yet.
void explain(const Session& session, const std::vector<ModuleOutcome>& outcomes,
             const OnceArguments& arguments) {
    bool unset_folder = false;
    for (const ModuleOutcome& outcome : outcomes) {
        if (!outcome.state && arguments.modules.contains(outcome.module))
            err(QStringLiteral("arvesto-sync: %1 is switched off (\"arvesto-sync config set "
                               "sync_%1 true\" switches it on)\n")
                    .arg(outcome.module));
        if (outcome.state == ModuleState::Error && !outcome.folder_key.isEmpty() &&
            outcome.folder.isEmpty())
            unset_folder = true;
    }
    if (unset_folder)
        if (const std::optional<QString> hint = no_settings_hint(session)) err(*hint);
}

int run_once(const QStringList& args) {
    const std::variant<OnceArguments, QString> parsed = parse_arguments(args);
    if (const QString* mistake = std::get_if<QString>(&parsed)) return usage_error(*mistake);
    const OnceArguments& arguments = std::get<OnceArguments>(parsed);

    std::optional<Session> session = open_session();
    if (!session) return 1;

    SyncReport report(platform::stderr_is_terminal(),
                      arguments.json ? SyncReport::Lines::none : SyncReport::Lines::statuses);
    SyncEngine engine(*session->config, *session->logger, nullptr, chosen_cycle(arguments.modules));
    engine.set_run_options(report.run_options(arguments.dry_run, arguments.workers));
    // A request to end stops the engine: the company under way is finished and the run's
    // summary logged before the cycle returns.
    std::atomic<bool> stop_requested{false};
    const platform::StopRequestWatch watch([&engine, &stop_requested] {
        stop_requested = true;
        engine.stop();
    });
    engine.run_one_cycle(&stop_requested);
    const std::vector<ModuleOutcome> outcomes = report.take_outcomes();
    if (arguments.json) out(json_text(outcomes, arguments, report.take_plan()));
    explain(*session, outcomes, arguments);
    return any_error(outcomes) ? 1 : 0;
}

const bool registered = register_command({
    QStringLiteral("once"),
    30,
    QStringLiteral(
        "  arvesto-sync once [--module ID]... [--dry-run] [--workers N] [--json]\n"
        "                                         one sync cycle over the enabled modules\n"
        "                                         (ID: declaratii, facturi, spv, etransport;\n"
        "                                         N: companies worked on at once, 1 to 64;\n"
        "                                         --json: how each module run ended, as JSON)"),
    run_once,
});

}  // namespace
}  // namespace arvesto::cli
