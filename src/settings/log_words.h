#pragma once

#include <QLatin1StringView>

namespace arvesto::log_words {

// The words of a module log's entries that the statistics count by: the module runs write them,
// the statistics reader looks for them. A transfer entry holds COPIAT or EXTRAS, a failure
// EROARE; ARROW stands between an archive and the entry taken out of it.
inline constexpr QLatin1StringView COPIAT("Copiat:");
inline constexpr QLatin1StringView EXTRAS("Extras:");
inline constexpr QLatin1StringView EROARE("Eroare");
inline constexpr char16_t ARROW = u'\u2192';

}  // namespace arvesto::log_words
