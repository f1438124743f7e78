#include "app/header.h"

#include "app/colors.h"
#include "app/widget_style.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace arvesto {
namespace {

void apply_look(QPushButton* button, const ButtonLook& look) {
    button->setEnabled(look.enabled);
    // The markers go by number, not by place: %3, the border, stands before %2, the hover colour.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 2px solid %3;"
                                         " border-radius: 6px; }"
                                         "QPushButton:hover { background-color: %2; }")
                              .arg(look.fill, look.hover, look.border));
}

QPushButton* make_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFixedSize(120, 40);
    button->setFont(ui_font(14, true));
    return button;
}

}  // namespace

ButtonLook start_button_look(bool running) {
    // A disabled button has the same fill and hover colour, so it does not react to the mouse.
    if (running)
        return {false, QLatin1StringView("#3A3A3A"), QLatin1StringView("#3A3A3A"),
                QLatin1StringView("#2A2A2A")};
    return {true, COLORS.success, QLatin1StringView("#2D6A47"), COLORS.success};
}

ButtonLook stop_button_look(bool running) {
    if (running) return {true, COLORS.error, QLatin1StringView("#8B2635"), COLORS.error};
    return {false, QLatin1StringView("#4A4A4A"), QLatin1StringView("#4A4A4A"),
            QLatin1StringView("#3A3A3A")};
}

Header::Header(const QImage& picture, QWidget* parent)
    : QFrame(parent),
      btn_start(make_button(QStringLiteral("▶ START"), this)),
      btn_stop(make_button(QStringLiteral("⏹ STOP"), this)) {
    setObjectName(QStringLiteral("header"));
    // The object name has to be set before this line, which passes it on to panel_style.
    setStyleSheet(panel_style(objectName(), COLORS.primary, 0));
    setFixedHeight(80);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 15, 20, 15);
    row->setSpacing(0);

    // Without a picture both the icon and its gap are left out, and the title starts at the left
    // margin.
    if (!picture.isNull()) {
        auto* icon = new QLabel(this);
        icon->setPixmap(QPixmap::fromImage(picture).scaled(50, 50, Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation));
        icon->setFixedSize(50, 50);
        row->addWidget(icon);
        row->addSpacing(15);
    }

    auto* title = make_label(QString::fromLatin1("Arvesto"), 28, true, {}, this);
    row->addWidget(title);
    row->addSpacing(10);
    auto* subtitle =
        make_label(QStringLiteral("Sincronizare: declarații ANAF, eFacturi, SPV, eTransport."), 12,
                   false, COLORS.text_secondary, this);
    subtitle->setContentsMargins(0, 10, 0, 0);
    row->addWidget(subtitle);
    row->addStretch(1);

    // With the row's own spacing at 0, this leaves 5 + 5 = 10 between the buttons and 5 after
    // STOP, before the margin of 20.
    for (QPushButton* button : {btn_start, btn_stop}) {
        row->addSpacing(5);
        row->addWidget(button);
        row->addSpacing(5);
    }
    show_engine_running(false);
}

void Header::show_engine_running(bool running) {
    QPushButton* now_on = running ? btn_stop : btn_start;
    QPushButton* now_off = running ? btn_start : btn_stop;
    // The button that goes off hands the focus to the one that comes on, which is enabled
    // first: left to itself the focus would move on to the tab bar.
    apply_look(now_on, running ? stop_button_look(true) : start_button_look(false));
    if (window()->focusWidget() == now_off) now_on->setFocus(Qt::OtherFocusReason);
    apply_look(now_off, running ? start_button_look(true) : stop_button_look(false));
}

}  // namespace arvesto
