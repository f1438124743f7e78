#include "app/elided_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace arvesto {

QString shortened_text(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    return metrics.elidedText(text, Qt::ElideMiddle, std::max(width, 0));
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setWordWrap(false);
}

void ElidedLabel::set_full_text(const QString& text) {
    whole = text;
    setAccessibleName(text);
    updateGeometry();
    show_fitting();
}

QSize ElidedLabel::sizeHint() const {
    // What the whole text would take: the row gives that much when it can, less when not.
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(whole) + margins.left() + margins.right() + 1,
            QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    show_fitting();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        show_fitting();
    }
}

void ElidedLabel::show_fitting() {
    const QString shown = shortened_text(whole, fontMetrics(), contentsRect().width());
    if (shown != text()) setText(shown);
    setToolTip(shown == whole ? QString() : whole);
}

}  // namespace arvesto
