// arvesto-sync status [--json]: how each module's last run ended, from what the runs leave in
// the data folder, whichever program ran them.
#include "cli/command.h"
#include "cli/outcome_lines.h"
#include "cli/session.h"
#include "sync/destination_lock.h"
#include "sync/run_record.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

namespace arvesto::cli {
namespace {

using Json = nlohmann::ordered_json;
using Record = std::map<QString, ModuleOutcome>;

// Who holds the client drive's lock, read from its file without taking it; none when no run
// holds it or no client drive is set.
std::optional<LockHolder> lock_holder(const Session& session) {
    const QString folder_dest = session.config->get_text(FOLDER_DEST);
    if (folder_dest.isEmpty()) return std::nullopt;
    return read_destination_lock(folder_dest);
}

QString stamp_text(const QDateTime& stamp) {
    return stamp.isValid() ? stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// The lock as JSON: null when free, else its holder and whether a run would take it over.
Json lock_json(const std::optional<LockHolder>& holder) {
    if (!holder) return nullptr;
    Json lock = Json::object();
    lock["host"] = holder->host.toStdString();
    lock["pid"] = holder->pid;
    lock["since"] = stamp_text(holder->since).toStdString();
    lock["heartbeat"] = stamp_text(holder->heartbeat).toStdString();
    lock["abandoned"] = holder->abandoned;
    return lock;
}

QString lock_line(const std::optional<LockHolder>& holder) {
    if (!holder) return QStringLiteral("client drive: free\n");
    if (holder->host.isEmpty())
        return QStringLiteral("client drive: locked (unreadable lock file)\n");
    return QStringLiteral("client drive: locked by %1 (process %2) since %3, last heartbeat %4%5\n")
        .arg(holder->host, QString::number(holder->pid), stamp_text(holder->since),
             stamp_text(holder->heartbeat),
             holder->abandoned ? QStringLiteral(", abandoned") : QString());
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
    object["lock"] = lock_json(lock_holder(session));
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
    return text + lock_line(lock_holder(session));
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
