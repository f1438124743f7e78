#pragma once

#include <QFont>
#include <QLatin1StringView>
#include <QString>

class QLabel;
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

}  // namespace arvesto
