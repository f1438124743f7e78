#include "app/setting_check_box.h"

#include "app/colors.h"

#include <QPainter>
#include <QPainterPath>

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
    return {BOX + GAP + metrics.horizontalAdvance(text()) + 2, std::max(BOX, metrics.height()) + 4};
}

bool SettingCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void SettingCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, (height() - BOX) / 2.0, BOX - 2, BOX - 2);
    painter.setPen(QPen(QColor(isChecked() ? fill : COLORS.text_secondary), 2));
    painter.setBrush(isChecked() ? QColor(fill) : QColor(COLORS.bg_medium));
    painter.drawRoundedRect(box, 5, 5);
    if (isChecked()) {
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
        tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
        painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-1, -1, 1, 1), 6, 6);
    }
    painter.setPen(palette().windowText().color());
    painter.drawText(QRect(BOX + GAP, 0, width() - BOX - GAP, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace arvesto
