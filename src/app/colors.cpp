/*
 * Gives the whole application its dark look in three layers: the Fusion style, a palette made
 * mostly from COLORS, and a style sheet for the vertical scroll bars. It works on the
 * QApplication, so widgets without colors of their own take these.
 */
#include "app/colors.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyleFactory>

namespace arvesto {

void apply_dark_appearance(QApplication& app) {
    // Fusion draws from the palette on every platform, where a native style may ignore parts of
    // it. The application takes ownership of the style object.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QColor window(COLORS.bg_dark);
    const QColor base(COLORS.bg_medium);
    const QColor raised(COLORS.bg_light);
    const QColor text(QStringLiteral("#F3F4F6"));
    const QColor muted(COLORS.text_secondary);
    const QColor blue(QStringLiteral("#3B82F6"));

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, raised);
    palette.setColor(QPalette::ToolTipBase, raised);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, raised);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(COLORS.error));
    palette.setColor(QPalette::Light, QColor(COLORS.border));
    palette.setColor(QPalette::Midlight, raised);
    palette.setColor(QPalette::Mid, QColor(COLORS.border));
    palette.setColor(QPalette::Dark, window);
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, blue);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, blue);
    palette.setColor(QPalette::LinkVisited, QColor(COLORS.accent));
    // setColor without a group writes the active, inactive and disabled colors alike, so the muted
    // disabled text has to come after the general roles; set earlier, it would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, muted);
    }
    app.setPalette(palette);
    // The arrow buttons get no height and the track beside the handle no background, which leaves
    // only the handle on a plain strip: 12px wide, less 2px of margin on each side, so 8px.
    app.setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: %1; width: 12px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: 5px;"
                       " min-height: 30px; margin: 2px; }"
                       "QScrollBar::handle:vertical:hover { background: %3; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                       " { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                       " { background: none; }")
            .arg(COLORS.bg_medium, COLORS.border, COLORS.text_secondary));
}

}  // namespace arvesto
