#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace arvesto {

// The version manifest keeps its members in the order received.
using ManifestValue = nlohmann::ordered_json;

// A manifest is a few hundred bytes two levels deep: a body past either bound is no manifest,
// and refusing it before it is read keeps memory and the stack of every later walk small.
constexpr qint64 MAX_MANIFEST_BYTES = 64 * 1024;
constexpr int MAX_MANIFEST_DEPTH = 32;

// Reads a response body: at most MAX_MANIFEST_BYTES of valid UTF-8 holding exactly one JSON
// value (of any kind) nested at most MAX_MANIFEST_DEPTH deep. On failure returns false and
// puts the reason in *error.
bool parse_manifest_body(const QByteArray& body, ManifestValue* value, QString* error);

// The truth of a manifest value: false, null, 0, "", [] and {} are false, all else true.
bool manifest_truth(const ManifestValue& value);

// The value on one line: ", " between items, ": " after keys, members in their order, every
// character outside printable ASCII as a \u escape (two for one beyond U+FFFF).
QByteArray manifest_line(const ManifestValue& value);

}  // namespace arvesto
