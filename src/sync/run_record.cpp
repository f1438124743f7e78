#include "sync/run_record.h"

#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "platform/path_join.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace arvesto {
namespace {

using Json = nlohmann::ordered_json;

// Far beyond the record of every module; a larger file is no record of ours.
constexpr std::size_t RECORD_LIMIT = 1024 * 1024;

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString text_of(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return QString::fromStdString(found->get<std::string>());
}

int number_of(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<int>() : 0;
}

std::optional<ModuleOutcome> outcome_from(const QString& module, const Json& object) {
    if (!object.is_object()) return std::nullopt;
    ModuleOutcome outcome;
    outcome.module = module;
    outcome.state = module_state_from_text(text_of(object, "result"));
    outcome.message = text_of(object, "message");
    outcome.folder_key = text_of(object, "folder_key");
    outcome.folder = text_of(object, "folder");
    outcome.ended = text_of(object, "ended");
    if (object.contains("copied")) {
        outcome.counts = RunCounts{number_of(object, "copied"), number_of(object, "companies"),
                                   number_of(object, "companies_processed"),
                                   number_of(object, "companies_without_client_folder")};
    }
    return outcome;
}

// The record's text: one member per module, CR LF line ends like the settings file.
QByteArray record_bytes(const Json& record) {
    const std::string text = record.dump(4, ' ', false, Json::error_handler_t::replace);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(text.size() + text.size() / 16 + 2));
    for (const char c : text) {
        if (c == '\n') bytes.append('\r');
        bytes.append(c);
    }
    bytes.append("\r\n");
    return bytes;
}

}  // namespace

QString run_record_file(const AppPaths& paths) {
    return path_join(paths.appdata_dir, QStringLiteral("status.json"));
}

Json outcome_json(const ModuleOutcome& outcome) {
    Json object = Json::object();
    object["module"] = utf8(outcome.module);
    object["result"] = outcome.state ? utf8(module_state_text(*outcome.state)) : "off";
    if (!outcome.ended.isEmpty()) object["ended"] = utf8(outcome.ended);
    if (outcome.state == ModuleState::Error) {
        object["message"] = utf8(outcome.message);
        if (!outcome.folder_key.isEmpty()) {
            object["folder_key"] = utf8(outcome.folder_key);
            object["folder"] = utf8(outcome.folder);
        }
    }
    if (outcome.counts) {
        object["copied"] = outcome.counts->copied;
        object["companies"] = outcome.counts->firme;
        object["companies_processed"] = outcome.counts->firme_procesate;
        object["companies_without_client_folder"] = outcome.counts->firme_fara_dest;
    }
    return object;
}

bool record_outcome(const AppPaths& paths, const ModuleOutcome& outcome) {
    std::map<QString, ModuleOutcome> record =
        read_run_record(paths).value_or(std::map<QString, ModuleOutcome>{});
    record[outcome.module] = outcome;
    // The modules in cycle order, then any other id the record holds.
    Json object = Json::object();
    for (const Module& module : modules()) {
        const auto found = record.find(module.id_text());
        if (found != record.end()) object[utf8(found->first)] = outcome_json(found->second);
    }
    for (const auto& [module, recorded] : record) {
        if (!object.contains(utf8(module))) object[utf8(module)] = outcome_json(recorded);
    }
    const QByteArray bytes = record_bytes(object);
    platform::StagedFile file;
    platform::FsError error;
    if (!file.open(to_native(run_record_file(paths)), error)) return false;
    if (!file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()), error)) return false;
    return file.publish_replacing(error);
}

std::optional<std::map<QString, ModuleOutcome>> read_run_record(const AppPaths& paths) {
    const platform::NativePath path = to_native(run_record_file(paths));
    if (!platform::path_exists(path)) return std::map<QString, ModuleOutcome>{};
    const std::optional<std::vector<char>> bytes = platform::read_small_file(path, RECORD_LIMIT);
    if (!bytes) return std::nullopt;
    const Json record = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!record.is_object()) return std::nullopt;
    std::map<QString, ModuleOutcome> outcomes;
    for (const auto& [key, value] : record.items()) {
        const QString module = QString::fromStdString(key);
        if (std::optional<ModuleOutcome> outcome = outcome_from(module, value))
            outcomes.emplace(module, std::move(*outcome));
    }
    return outcomes;
}

}  // namespace arvesto
