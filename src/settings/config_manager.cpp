#include "settings/config_manager.h"

#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "settings/modules.h"
#include "settings/text_rules.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <utility>

namespace arvesto {
namespace {

// Levels of nesting a settings file may have: its object and values a hand edit may bring.
constexpr int MAX_DEPTH = 64;
// An unreadable settings file is kept whole up to this size, and as one of this many copies.
constexpr std::size_t MAX_KEPT = 64 * 1024 * 1024;
constexpr int MAX_BACKUPS = 100;

std::string log_path(const AppPaths& paths, const Module& module) {
    const QString name = QString::fromLatin1(module.log_file_name.data(),
                                             static_cast<qsizetype>(module.log_file_name.size()));
    return path_join(paths.log_dir, name).toStdString();
}

// The settings file's text: four-blank indent, one member per line, non-ASCII characters
// as themselves, CR LF line ends and no line end after the closing brace.
bool serialize(const SettingValue& map, QByteArray* bytes) {
    std::string text;
    try {
        text = map.dump(4, ' ', false);
    } catch (const SettingValue::exception&) {
        return false;  // a text that is not valid UTF-8
    }
    bytes->reserve(static_cast<qsizetype>(text.size() + text.size() / 16));
    for (const char c : text) {
        if (c == '\n') bytes->append('\r');
        bytes->append(c);
    }
    return true;
}

// The stored object, or a discarded value when the file is missing, unreadable,
// unparsable or starts with a byte-order mark.
SettingValue read_stored_object(const QString& config_file) {
    if (!QFileInfo::exists(config_file)) return SettingValue(SettingValue::value_t::discarded);
    QFile file(config_file);
    if (!file.open(QIODevice::ReadOnly)) return SettingValue(SettingValue::value_t::discarded);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return SettingValue(SettingValue::value_t::discarded);
    // The parser would skip a byte-order mark silently; the file format has none.
    if (bytes.startsWith("\xEF\xBB\xBF")) return SettingValue(SettingValue::value_t::discarded);
    // Copying or writing a value recurses once per level, so a file nested deeper than any
    // real settings file could overflow the stack; such a file is taken as unparsable. The
    // parser itself keeps its levels on the heap.
    bool too_deep = false;
    const auto depth_limit = [&too_deep](int depth, SettingValue::parse_event_t, SettingValue&) {
        if (depth > MAX_DEPTH) too_deep = true;
        return !too_deep;
    };
    SettingValue stored = SettingValue::parse(bytes.begin(), bytes.end(), depth_limit, false);
    if (too_deep) return SettingValue(SettingValue::value_t::discarded);
    return stored;
}

constexpr auto INT_LOW = std::numeric_limits<int>::min();
constexpr auto INT_HIGH = std::numeric_limits<int>::max();

template <typename GeneralSetting>
void put_default(SettingValue& defaults, const GeneralSetting& setting) {
    defaults[std::string(setting.key)] = setting.default_value;
}

int held_in_int(std::int64_t number) {
    if (number < INT_LOW) return INT_LOW;
    if (number > INT_HIGH) return INT_HIGH;
    return static_cast<int>(number);
}

std::optional<int> from_fraction(double number) {
    if (!std::isfinite(number)) return std::nullopt;
    const double whole = std::trunc(number);
    if (whole <= static_cast<double>(INT_LOW)) return INT_LOW;
    if (whole >= static_cast<double>(INT_HIGH)) return INT_HIGH;
    return static_cast<int>(whole);
}

std::optional<int> from_text(const std::string& text) {
    const std::optional<WholeNumber> number = read_whole_number(QString::fromStdString(text));
    if (!number) return std::nullopt;
    const std::optional<std::int64_t> value = number->value();
    if (!value) return std::nullopt;
    return held_in_int(*value);
}

}  // namespace

bool setting_is_on(const SettingValue& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    if (value.is_array() || value.is_object()) return !value.empty();
    return false;  // null
}

std::optional<int> setting_whole_number(const SettingValue& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(INT_HIGH) ? INT_HIGH : static_cast<int>(number);
    }
    if (value.is_number_integer()) return held_in_int(value.get<std::int64_t>());
    if (value.is_number_float()) return from_fraction(value.get<double>());
    if (value.is_string()) return from_text(value.get_ref<const std::string&>());
    return std::nullopt;
}

ConfigManager::ConfigManager(AppPaths paths)
    : paths_(std::move(paths)), config(load_config(&unreadable_file)) {}

SettingValue ConfigManager::default_config(const AppPaths& paths) {
    SettingValue defaults = SettingValue::object();
    put_default(defaults, SETTINGS_VERSION);
    put_default(defaults, FIRST_RUN);
    const auto key = [](std::string_view name) { return std::string(name); };
    for (const Module& module : modules()) defaults[key(module.folder_key)] = "";
    put_default(defaults, FOLDER_DEST);
    for (const Module& module : modules()) {
        for (const DestTemplate& dest : module.dest_templates)
            defaults[key(dest.key)] = std::string(dest.default_text);
    }
    for (const Module& module : modules()) defaults[key(module.luna_minima_key)] = "";
    for (const Module& module : modules()) defaults[key(module.log_key)] = log_path(paths, module);
    for (const Module& module : modules()) defaults[key(module.sync_key)] = true;
    put_default(defaults, SYNC_INTERVAL);
    put_default(defaults, START_WITH_WINDOWS);
    put_default(defaults, START_DELAY_MINUTES);
    put_default(defaults, START_MINIMIZED);
    return defaults;
}

SettingValue ConfigManager::load_config(bool* unreadable) const {
    const SettingValue stored = read_stored_object(paths_.config_file);
    *unreadable = !stored.is_object() && QFileInfo::exists(paths_.config_file);
    return over_defaults(stored);
}

SettingValue ConfigManager::over_defaults(const SettingValue& stored) const {
    SettingValue map = default_config(paths_);
    if (!stored.is_object()) return map;
    // A table key keeps its table position; any other key is appended in file order.
    for (const auto& [key, value] : stored.items()) map[key] = value;
    return map;
}

bool ConfigManager::reload_config() {
    const SettingValue stored = read_stored_object(paths_.config_file);
    if (!stored.is_object()) return false;
    SettingValue fresh = over_defaults(stored);
    const std::lock_guard lock(settings_lock);
    config.swap(fresh);
    unreadable_file = false;  // it gives settings now: nothing to keep before a save
    return true;
}

SettingValue ConfigManager::get(const std::string& key, const SettingValue& fallback) const {
    const std::lock_guard lock(settings_lock);
    const auto found = config.find(key);
    return found != config.end() ? *found : fallback;
}

std::optional<SettingValue> ConfigManager::find(std::string_view key) const {
    const std::lock_guard lock(settings_lock);
    const auto found = config.find(key);
    if (found == config.end()) return std::nullopt;
    return *found;
}

QString ConfigManager::get_text(std::string_view key, const QString& fallback) const {
    const std::optional<SettingValue> found = find(key);
    if (!found) return fallback;
    const SettingValue& value = *found;
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
    if (value.is_null()) return {};
    return QString::fromStdString(
        value.dump(-1, ' ', false, SettingValue::error_handler_t::replace));
}

bool ConfigManager::get_bool(std::string_view key, bool fallback) const {
    const std::optional<SettingValue> found = find(key);
    return found ? setting_is_on(*found) : fallback;
}

int ConfigManager::get_int(std::string_view key, int fallback) const {
    const std::optional<SettingValue> found = find(key);
    return found ? setting_whole_number(*found).value_or(fallback) : fallback;
}

QString ConfigManager::get_text(const TextSetting& setting) const {
    return get_text(setting.key, QString::fromUtf8(setting.default_value.data(),
                                                   qsizetype(setting.default_value.size())));
}

bool ConfigManager::get_bool(const OnOffSetting& setting) const {
    return get_bool(setting.key, setting.default_value);
}

int ConfigManager::get_int(const WholeSetting& setting) const {
    return get_int(setting.key, setting.default_value);
}

void ConfigManager::set(const std::string& key, SettingValue value) {
    const std::lock_guard lock(settings_lock);
    config[key] = std::move(value);
}

void ConfigManager::set_text(std::string_view key, const QString& value) {
    set(std::string(key), value.toStdString());
}

void ConfigManager::set_bool(std::string_view key, bool value) {
    set(std::string(key), value);
}

void ConfigManager::set_int(std::string_view key, std::int64_t value) {
    set(std::string(key), value);
}

bool ConfigManager::save_config() {
    QByteArray bytes;
    if (!serialize(snapshot(), &bytes)) return false;
    if (!keep_unreadable_file()) return false;
    // Every write, the flush and the close are checked: a full disk shows at any of them, and
    // the old file must then stay as it was.
    platform::StagedFile file;
    platform::FsError error;
    if (!file.open(to_native(paths_.config_file), error)) return false;
    if (!file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()), error)) return false;
    return file.publish_replacing(error);
}

bool ConfigManager::keep_unreadable_file() {
    if (!unreadable_file) return true;
    const platform::NativePath source = to_native(paths_.config_file);
    platform::FsError error;
    if (!platform::path_exists(source)) {
        unreadable_file = false;  // gone meanwhile: nothing left to replace
        return true;
    }
    const std::optional<std::vector<char>> bytes = platform::read_small_file(source, MAX_KEPT);
    if (!bytes) return false;
    if (bytes->empty()) {
        unreadable_file = false;  // holds nothing to keep
        return true;
    }
    for (int n = 1; n <= MAX_BACKUPS; ++n) {
        const QString name = backup_name(paths_.config_file, n);
        const platform::NativePath target = to_native(name);
        // An earlier copy of the same file serves again; any other copy is never replaced.
        if (platform::read_small_file(target, MAX_KEPT) == bytes) {
            kept_copy = name;
            unreadable_file = false;
            return true;
        }
        if (platform::path_exists(target)) continue;
        const platform::Publish kept = platform::copy_file_staged(source, target, error);
        if (kept == platform::Publish::name_taken) continue;
        if (kept == platform::Publish::failed) return false;
        kept_copy = name;
        unreadable_file = false;
        return true;
    }
    return false;
}

QString ConfigManager::take_kept_copy() {
    return std::exchange(kept_copy, QString());
}

QString backup_name(const QString& config_file, int n) {
    const QString first = config_file + QStringLiteral(".bak");
    return n <= 1 ? first : first + QString::number(n);
}

void ConfigManager::reset_config() {
    SettingValue fresh = default_config(paths_);
    const std::lock_guard lock(settings_lock);
    config.swap(fresh);
}

SettingValue ConfigManager::snapshot() const {
    const std::lock_guard lock(settings_lock);
    return config;
}

}  // namespace arvesto
