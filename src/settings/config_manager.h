#pragma once

#include "settings/app_paths.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>

namespace arvesto {

inline constexpr const char* APP_VERSION = "2.1.8";

// One settings value: any JSON value, stored untyped as the file brought it.
using SettingValue = nlohmann::ordered_json;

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
    QString get_text(const std::string& key, const QString& fallback = {}) const;
    void set(const std::string& key, SettingValue value);
    // Writes the whole map to the settings file in one step; false on any failure.
    bool save_config();
    // Replaces the whole map with a fresh copy of the defaults.
    void reset_config();
    // A copy of the whole map, in map order.
    SettingValue snapshot() const;

    const AppPaths& paths() const { return paths_; }

private:
    SettingValue load_config() const;

    AppPaths paths_;
    mutable std::mutex settings_lock;
    SettingValue config;
};

}  // namespace arvesto
