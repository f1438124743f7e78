#include "app/widget_style.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace arvesto {

// Works on a copy of the application's font, so the family follows the theme and the shared font
// stays as it was. `points` must be above zero: Qt refuses other sizes with a warning.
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
    // Without a colour the label keeps the palette it inherits.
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

// The selector works only if the widget's objectName equals `object_name`. With "card", "#fff" and
// 8 the sheet is "#card { background-color: #fff; border-radius: 8px; }".
QString panel_style(const QString& object_name, const QString& fill, int radius) {
    return QStringLiteral("#%1 { background-color: %2; border-radius: %3px; }")
        .arg(object_name, fill, QString::number(radius));
}

QBoxLayout* scrolling_column(QWidget* page, int right_margin) {
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(10, 10, 10, 10);
    auto* scroll = new QScrollArea(page);
    // The area itself is no stop for the keyboard: a screen reader would announce it without
    // a name, and it scrolls to whichever of its entries takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // In its place before it is styled and filled: moving a styled tree polishes all of it again.
    auto* content = new QWidget;
    scroll->setWidget(content);
    content->setObjectName(QStringLiteral("tab_content"));
    content->setStyleSheet(QStringLiteral("#tab_content { background: transparent; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, right_margin, 0);
    column->setSpacing(10);
    page_layout->addWidget(scroll);
    return column;
}

void enter_presses_buttons(QWidget* root) {
    // Outside a dialog a push button takes Enter only as an auto-default one.
    for (QPushButton* button : root->findChildren<QPushButton*>()) button->setAutoDefault(true);
}

void take_keyboard_back(QWidget* widget) {
    if (widget != nullptr && widget->window()->isVisible()) widget->window()->activateWindow();
}

// The points are shares of the box, so the tick scales with it: a 20 × 20 box at the origin gives
// (5, 10.4), (8.6, 14) and (15.2, 6.4).
void paint_check_tick(QPainter& painter, const QRectF& box) {
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
    tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

void paint_focus_ring(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.setPen(QPen(color, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 6, 6);
}

}  // namespace arvesto
