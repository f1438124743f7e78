#pragma once

#include <nlohmann/json.hpp>

namespace arvesto {

inline constexpr int DEFAULT_SYNC_INTERVAL = 900;

// The seconds to wait between cycles for a stored `sync_interval` value (null when the key is
// absent). A JSON whole number is used as is, a fraction is cut to its whole seconds toward zero,
// and a text holding a whole number (blanks around it allowed) is read as that number; every other
// value gives DEFAULT_SYNC_INTERVAL. Values beyond the range of int are held at its ends; 0 or
// less means no wait.
int sync_interval_seconds(const nlohmann::ordered_json& value);

}  // namespace arvesto
