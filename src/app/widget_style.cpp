#include "app/widget_style.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

namespace arvesto {

QFont ui_font(int points, bool bold) {
    QFont font = QApplication::font();
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

QLabel* make_label(const QString& text, int points, bool bold, const QString& color,
                   QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui_font(points, bold));
    if (!color.isEmpty()) set_text_color(label, color);
    return label;
}

void set_text_color(QLabel* label, const QString& color) {
    // A palette, not a style sheet: a sheet per label is parsed and matched anew for each, which
    // the statistics would pay for every label of every refresh.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(color));
    label->setPalette(palette);
}

QString panel_style(const QString& object_name, const QString& fill, int radius) {
    return QStringLiteral("#%1 { background-color: %2; border-radius: %3px; }")
        .arg(object_name, fill, QString::number(radius));
}

}  // namespace arvesto
