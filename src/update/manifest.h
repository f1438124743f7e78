#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace arvesto {

// The version manifest keeps its members in the order received.
using ManifestValue = nlohmann::ordered_json;

// Reads a response body: valid UTF-8 holding exactly one JSON value (of any kind). On failure
// returns false and puts the reason in *error.
bool parse_manifest_body(const QByteArray& body, ManifestValue* value, QString* error);

// The truth of a manifest value: false, null, 0, "", [] and {} are false, all else true.
bool manifest_truth(const ManifestValue& value);

// The value on one line: ", " between items, ": " after keys, members in their order, every
// character outside printable ASCII as a \u escape (two for one beyond U+FFFF).
QByteArray manifest_line(const ManifestValue& value);

}  // namespace arvesto
