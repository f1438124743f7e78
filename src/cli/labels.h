#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace arvesto::cli {

// A label as it may be typed on a keyboard without Romanian letters: without its diacritics
// (comma-below and cedilla forms alike) and in lower case. "Ultima lună" → "ultima luna".
QString folded(const QString& word);

// The label among `labels` that `word` spells, exactly or folded; none for any other word.
std::optional<QString> label_spelled(const QStringList& labels, const QString& word);

}  // namespace arvesto::cli
