// arvesto-sync status [--json]: how each module's last run ended, from what the runs leave in
// the data folder, whichever program ran them.
#include "cli/command.h"
#include "cli/outcome_lines.h"
#include "cli/session.h"
#include "sync/run_record.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

namespace arvesto::cli {
namespace {

using Json = nlohmann::ordered_json;
using Record = std::map<QString, ModuleOutcome>;

// Whether a run holds the client drive's lock: the lock's own reader fills this in; until it
// does, the answer is not known (null).
Json lock_json(const Session&) {
    return nullptr;
}

const ModuleOutcome* last_of(const Record& record, const Module& module) {
    const auto found = record.find(module.id_text());
    return found == record.end() ? nullptr : &found->second;
}

QString json_text(const Session& session, const Record& record) {
    Json object = Json::object();
    object["data_folder"] = session.paths.appdata_dir.toStdString();
    Json runs = Json::array();
    for (const Module& module : modules()) {
        Json entry = Json::object();
        entry["module"] = std::string(module.id);
        entry["enabled"] = session.config->get_bool(module.sync_key);
        const ModuleOutcome* last = last_of(record, module);
        entry["last_run"] = last ? outcome_json(*last) : Json(nullptr);
        runs.push_back(std::move(entry));
    }
    object["modules"] = std::move(runs);
    object["lock"] = lock_json(session);
    return QString::fromStdString(object.dump(2, ' ', false, Json::error_handler_t::replace)) +
           QLatin1Char('\n');
}

QString plain_text(const Session& session, const Record& record) {
    QString text = QStringLiteral("data folder: %1\n").arg(session.paths.appdata_dir);
    for (const Module& module : modules()) {
        const QString id = module.id_text();
        const bool enabled = session.config->get_bool(module.sync_key);
        const ModuleOutcome* last = last_of(record, module);
        QString line = id + QStringLiteral(": ");
        if (!enabled) line += QStringLiteral("switched off; ");
        if (last == nullptr) {
            line += QStringLiteral("no run yet");
        } else if (last->state == ModuleState::Error) {
            line += QStringLiteral("error at %1: %2").arg(last->ended, error_text(*last));
        } else {
            line += QStringLiteral("success at %1, %2 copied")
                        .arg(last->ended, grouped(last->counts ? last->counts->copied : 0));
        }
        text += line + QLatin1Char('\n');
    }
    return text;
}

// A check reads the exit status: 1 when a module that is switched on last ended in error.
bool enabled_module_failed(const Session& session, const Record& record) {
    for (const Module& module : modules()) {
        const ModuleOutcome* last = last_of(record, module);
        if (last && last->state == ModuleState::Error && session.config->get_bool(module.sync_key))
            return true;
    }
    return false;
}

int run_status(const QStringList& args) {
    bool json = false;
    for (const QString& word : args) {
        if (word != QLatin1String("--json"))
            return usage_error(unknown_argument(QStringLiteral("status"), word));
        json = true;
    }
    std::optional<Session> session = open_session();
    if (!session) return 1;
    const std::optional<Record> record = read_run_record(session->paths);
    if (!record) {
        err(QStringLiteral("arvesto-sync: cannot read %1\n").arg(run_record_file(session->paths)));
        return 1;
    }
    out(json ? json_text(*session, *record) : plain_text(*session, *record));
    return enabled_module_failed(*session, *record) ? 1 : 0;
}

const bool registered = register_command({
    QStringLiteral("status"),
    35,
    QStringLiteral(
        "  arvesto-sync status [--json]           how each module's last run ended, whichever\n"
        "                                         program ran it (exit 1 when a module that is\n"
        "                                         switched on ended in error)"),
    run_status,
});

}  // namespace
}  // namespace arvesto::cli
