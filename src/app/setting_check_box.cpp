/*
 * Draws a check box by hand instead of leaving it to the style, and fits its size and click area
 * to that drawing. BOX and GAP serve both sizeHint and paintEvent, so a change to either moves the
 * text and the hint together.
 */
#include "app/setting_check_box.h"

#include "app/colors.h"
#include "app/widget_style.h"

#include <QPainter>

namespace arvesto {
namespace {

constexpr int BOX = 22;
constexpr int GAP = 8;

}  // namespace

SettingCheckBox::SettingCheckBox(const QString& text, QLatin1StringView fill_color, QWidget* parent)
    : QCheckBox(text, parent), fill(fill_color) {
    setCursor(Qt::PointingHandCursor);
}

QSize SettingCheckBox::sizeHint() const {
    const QFontMetrics metrics(font());
    // A text 100 wide and 16 high gives 22 + 8 + 100 + 2 = 132 by 22 + 4 = 26.
    return {BOX + GAP + metrics.horizontalAdvance(text()) + 2, std::max(BOX, metrics.height()) + 4};
}

bool SettingCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void SettingCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 2 wide and centred on the edge, so a 20 wide box starting at 1 covers 0 to 22.
    const QRectF box(1, (height() - BOX) / 2.0, BOX - 2, BOX - 2);
    painter.setPen(QPen(QColor(isChecked() ? fill : COLORS.text_secondary), 2));
    painter.setBrush(isChecked() ? QColor(fill) : QColor(COLORS.bg_medium));
    painter.drawRoundedRect(box, 5, 5);
    if (isChecked()) paint_check_tick(painter, box);
    if (hasFocus())
        paint_focus_ring(painter, box.adjusted(-1, -1, 1, 1), palette().highlight().color());
    painter.setPen(palette().windowText().color());
    painter.drawText(QRect(BOX + GAP, 0, width() - BOX - GAP, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace arvesto
