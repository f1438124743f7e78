#pragma once

#include "settings/app_paths.h"
#include "settings/general_settings.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace arvesto {

// One settings value: any JSON value, stored untyped as the file brought it.
using SettingValue = nlohmann::ordered_json;

// The store's truth rule for an on/off setting: off when false, zero, null, empty text or an
// empty array or object; on for any other value.
bool setting_is_on(const SettingValue& value);

// The store's rule for a whole-number setting: a JSON whole number as is, a fraction cut to its
// whole part toward zero, a text holding a whole number (blanks around it allowed); values beyond
// the range of int are held at its ends. None for every other value.
std::optional<int> setting_whole_number(const SettingValue& value);

// The persistent settings: a key-to-value map in insertion order, loaded once from
// config.json and written back whole by save_config. Every member function is safe
// on any thread; the map is only touched under settings_lock.
class ConfigManager {
public:
    explicit ConfigManager(AppPaths paths);

    // The 28 keys and their defaults, in their fixed order.
    static SettingValue default_config(const AppPaths& paths);

    // A copy of the value under key; `fallback` only when the key is absent.
    SettingValue get(const std::string& key, const SettingValue& fallback = nullptr) const;
    // A text setting: the stored text; `fallback` for an absent key; empty for null; the
    // compact JSON text of any other value.
    QString get_text(std::string_view key, const QString& fallback = {}) const;
    // An on/off setting by setting_is_on; `fallback` for an absent key.
    bool get_bool(std::string_view key, bool fallback = false) const;
    // A whole-number setting by setting_whole_number; `fallback` for an absent key or a value
    // that holds no whole number.
    int get_int(std::string_view key, int fallback = 0) const;
    // A general setting by the same rules, its default as the fallback.
    QString get_text(const TextSetting& setting) const;
    bool get_bool(const OnOffSetting& setting) const;
    int get_int(const WholeSetting& setting) const;
    void set(const std::string& key, SettingValue value);
    void set_text(std::string_view key, const QString& value);
    void set_bool(std::string_view key, bool value);
    void set_int(std::string_view key, std::int64_t value);
    // Writes the whole map to the settings file in one step; false on any failure. A settings
    // file that the load could not read is first kept as a copy beside it (backup_name);
    // when the copy fails, nothing is written.
    bool save_config();
    // The copy of an unreadable settings file that the last save kept, once: empty text when
    // that save kept none or the copy was already taken.
    QString take_kept_copy();
    // Reads the settings file anew, for a program that runs for long beside edits of it.
    // A file that cannot be read or holds no settings object keeps the settings in use:
    // false then.
    bool reload_config();
    // Replaces the whole map with a fresh copy of the defaults.
    void reset_config();
    // A copy of the whole map, in map order.
    SettingValue snapshot() const;

    const AppPaths& paths() const { return paths_; }

private:
    // `*unreadable`: a settings file is there but gives no settings.
    SettingValue load_config(bool* unreadable) const;
    // Keeps the settings file before the first save replaces it, while the load found it
    // unreadable; false when it could not be kept.
    bool keep_unreadable_file();
    // The defaults with the stored object's values over them; the defaults alone for any other
    // value.
    SettingValue over_defaults(const SettingValue& stored) const;
    // A copy of the value under key, or none when the key is absent.
    std::optional<SettingValue> find(std::string_view key) const;

    AppPaths paths_;
    mutable std::mutex settings_lock;
    // Before `config`, whose load sets it. Both are touched on the saving thread only.
    bool unreadable_file = false;
    QString kept_copy;
    SettingValue config;
};

// The name of the n-th copy of an unreadable settings file (n from 1): "config.json.bak",
// then "config.json.bak2", "config.json.bak3" and so on.
QString backup_name(const QString& config_file, int n);

}  // namespace arvesto
