#include "app/widget_style.h"

#include <QApplication>
#include <QLabel>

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
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
}

QString panel_style(const QString& object_name, const QString& fill, int radius) {
    return QStringLiteral("#%1 { background-color: %2; border-radius: %3px; }")
        .arg(object_name, fill, QString::number(radius));
}

}  // namespace arvesto
