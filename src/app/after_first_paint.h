#pragma once

#include <functional>

class QWidget;

namespace arvesto {

// Runs `then` once, as a task of its own right after `widget` was first painted, so that it
// comes after the first picture of the window is on the screen. Nothing runs if `widget` goes
// first.
void after_first_paint(QWidget* widget, std::function<void()> then);

}  // namespace arvesto
