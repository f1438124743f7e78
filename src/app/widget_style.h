#pragma once

#include <QColor>
#include <QFont>
#include <QLatin1StringView>
#include <QString>

class QBoxLayout;
class QLabel;
class QPainter;
class QRectF;
class QWidget;

namespace arvesto {

// The theme's font at this point size.
QFont ui_font(int points, bool bold = false);

// A label in the theme's font at this size; in `color` unless it is empty.
QLabel* make_label(const QString& text, int points, bool bold = false, const QString& color = {},
                   QWidget* parent = nullptr);

void set_text_color(QLabel* label, const QString& color);

// A panel's look: its fill and corner radius, for this widget only.
QString panel_style(const QString& object_name, const QString& fill, int radius);

// A vertically scrolling area with a transparent background, 10 from the tab's edges, filling
// `page`; the returned column (spacing 10, `right_margin` kept clear for the scroll bar) takes
// the tab's content from the top.
QBoxLayout* scrolling_column(QWidget* page, int right_margin);

// Every push button under `root` takes Enter while it has the focus, as Space already does.
void enter_presses_buttons(QWidget* root);

// After a dialog over it closed: the window of `widget` (when shown) takes the keyboard back,
// its focus where it was. Not every desktop hands it back, and a screen reader would then be
// told of no focus at all.
void take_keyboard_back(QWidget* widget);

// The white tick of a painted check box, drawn inside `box`.
void paint_check_tick(QPainter& painter, const QRectF& box);
// The dotted ring of a painted check box that has the keyboard focus, just outside `box`.
void paint_focus_ring(QPainter& painter, const QRectF& box, const QColor& color);

}  // namespace arvesto
