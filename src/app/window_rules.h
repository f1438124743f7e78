#pragma once

#include <QRect>
#include <QSize>

namespace arvesto {

// The main window's size and place on a screen of this size, centred.
QRect window_geometry(QSize screen);

inline constexpr QSize WINDOW_MINIMUM_SIZE{800, 600};

}  // namespace arvesto
