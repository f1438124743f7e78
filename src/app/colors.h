#pragma once

#include <QLatin1StringView>

class QApplication;

namespace arvesto {

// The one palette of every window, as "#RRGGBB" texts ready for style sheets and QColor.
struct Colors {
    QLatin1StringView primary{"#1E3A5F"};
    QLatin1StringView secondary{"#722F37"};
    QLatin1StringView accent{"#2E5A88"};
    QLatin1StringView success{"#28A745"};
    QLatin1StringView warning{"#E09C2B"};
    QLatin1StringView error{"#DC3545"};
    QLatin1StringView bg_dark{"#111827"};
    QLatin1StringView bg_medium{"#1F2937"};
    QLatin1StringView bg_light{"#374151"};
    QLatin1StringView text_secondary{"#9CA3AF"};
    QLatin1StringView border{"#4B5563"};
};

inline constexpr Colors COLORS{};

// Fusion with a dark palette and blue highlights; set once, before the first window exists.
void apply_dark_appearance(QApplication& app);

}  // namespace arvesto
