#include "app/status_card.h"

#include "app/accessible_texts.h"
#include "app/colors.h"
#include "app/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace arvesto {

CardCheckBox::CardCheckBox(QWidget* parent) : QCheckBox(parent) {
    // The fixed size comes from this class's own sizeHint, so the box stays 24 x 24 whatever the
    // layout offers.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

QSize CardCheckBox::sizeHint() const {
    return {24, 24};
}

// The whole square takes clicks. The base class asks the style where its indicator and label lie,
// which need not match what paintEvent draws here.
bool CardCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void CardCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel is taken off each side, leaving 22 x 22, so the outer half of the 2-pixel pen
    // stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = isChecked() ? QColor(COLORS.success) : QColor(COLORS.bg_medium);
    // Hover replaces the fill in both states; while the pointer is over the box, the tick alone
    // tells checked from unchecked.
    if (underMouse()) fill = QColor(QLatin1StringView("#3D8B6A"));
    painter.setPen(QPen(QColor(COLORS.text_secondary), 2));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 5, 5);
    if (hasFocus()) {
        paint_focus_ring(painter, box.adjusted(-0.5, -0.5, 0.5, 0.5),
                         palette().highlight().color());
    }
    if (isChecked()) paint_check_tick(painter, box);
}

StatusCard::StatusCard(const QString& title, const QString& description, bool enabled,
                       QWidget* parent)
    : QFrame(parent),
      check_box(new CardCheckBox(this)),
      dot(make_label(QStringLiteral("●"), 16, false, {}, this)),
      state(new ElidedLabel(this)),
      log_button(new QPushButton(QStringLiteral("📂 Log"), this)) {
    setObjectName(QStringLiteral("card"));
    setStyleSheet(panel_style(objectName(), COLORS.bg_light, 10));

    check_box->setChecked(enabled);
    check_box->setAccessibleName(title);
    // A long error names paths: shortened to the room left beside the title, whole on hover
    // and for the screen reader.
    state->setFont(ui_font(12));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 12, 15, 12);
    column->setSpacing(6);

    auto* first = new QHBoxLayout;
    first->addWidget(check_box);
    first->addSpacing(10);
    first->addWidget(make_label(title, 16, true, {}, this));
    first->addStretch(1);
    first->addWidget(dot);
    first->addSpacing(5);
    first->addWidget(state);
    column->addLayout(first);

    column->addWidget(make_label(description, 12, false, COLORS.text_secondary, this));

    log_button->setAccessibleName(log_button_name(title));
    log_button->setFont(ui_font(11));
    log_button->setFixedHeight(28);
    log_button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1;"
                                             " border: 1px solid %2; border-radius: 6px;"
                                             " padding: 0 12px; }"
                                             "QPushButton:hover { background-color: %3; }")
                                  .arg(COLORS.bg_medium, COLORS.border, COLORS.accent));
    auto* third = new QHBoxLayout;
    third->addWidget(log_button);
    third->addStretch(1);
    column->addLayout(third);

    show_status(idle_display());
}

void StatusCard::show_status(const StatusDisplay& display) {
    set_text_color(dot, display.color);
    set_text_color(state, display.color);
    state->set_full_text(display.text);
    // Said with the module's name as the keyboard comes to its box: the state label itself is
    // no stop.
    check_box->setAccessibleDescription(display.text);
}

QString StatusCard::state_text() const {
    return state->full_text();
}

}  // namespace arvesto
