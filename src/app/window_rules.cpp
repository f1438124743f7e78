/*
 * Picks the main window's size by three classes of screen width, capping width and height in each,
 * and centres the result.
 */
#include "app/window_rules.h"

#include <algorithm>

namespace arvesto {
namespace {

// A whole-number share of a length, cut toward zero.
int share(int length, int percent) {
    return length * percent / 100;
}

}  // namespace

QRect window_geometry(QSize screen) {
    const int sw = screen.width();
    const int sh = screen.height();
    int width = 0;
    int height = 0;
    if (sw >= 1920) {
        width = 1000;
        height = std::min(900, share(sh, 85));
    } else if (sw >= 1366) {
        // On 1366 × 768 the width is 1092 capped to 1000 and the height 675, placed at (183, 46).
        width = std::min(1000, share(sw, 80));
        height = std::min(800, share(sh, 88));
    } else {
        width = std::min(960, share(sw, 95));
        height = std::min(720, share(sh, 90));
    }
    return {(sw - width) / 2, (sh - height) / 2, width, height};
}

}  // namespace arvesto
