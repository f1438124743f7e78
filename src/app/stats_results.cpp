#include "app/stats_results.h"

#include "app/accessible_texts.h"
#include "app/colors.h"
#include "app/stats_rules.h"
#include "app/widget_style.h"
#include "settings/modules.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace arvesto {
namespace {

// Shared by the total card and the table's count column, so a change here recolours both.
const QLatin1StringView COUNT_COLOR("#4CAF50");

// The frame and panel_style get the same name, so that a sheet selecting by that name finds this
// frame.
QFrame* make_panel(const QString& name, QLatin1StringView fill, int radius) {
    auto* panel = new QFrame;
    panel->setObjectName(name);
    panel->setStyleSheet(panel_style(name, fill, radius));
    return panel;
}

QWidget* make_stat_card(const QString& title, qint64 value, const QString& color) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("stat_card"));
    card->setStyleSheet(QStringLiteral("#stat_card { background-color: %1; border-radius: 8px;"
                                       " border: 2px solid %2; }")
                            .arg(COLORS.bg_medium, color));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(15, 12, 15, 12);
    column->addWidget(make_label(title, 12, false, COLORS.text_secondary), 0, Qt::AlignHCenter);
    auto* number = make_label(QString::number(value), 32, true, color);
    // Read as the title with the number: the number alone would say nothing.
    number->setAccessibleName(stat_figure_name(title, value));
    column->addWidget(number, 0, Qt::AlignHCenter);
    return card;
}

// The item has no owner until setItem gives it to a table. Vertical centring is added here, so
// callers pass only the horizontal part.
QTableWidgetItem* make_cell(const QString& text, bool bold, QLatin1StringView fill,
                            Qt::Alignment alignment) {
    auto* item = new QTableWidgetItem(text);
    item->setFont(ui_font(11, bold));
    item->setBackground(QColor(fill));
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    // Enabled alone drops the default selectable and editable flags, while the text is still drawn
    // in its normal colours and not greyed out.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

}  // namespace

QWidget* make_message(const QString& text, int points, const QString& color) {
    auto* label = make_label(text, points, false, color);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(0, 40, 0, 40);
    return label;
}

// `period` and `firma` are used for the title alone. The counts are shown as the record holds
// them, so the record must already have been filtered by the same choices.
QWidget* make_summary_panel(const StatisticsRecord& record, const QString& period,
                            const QString& firma) {
    QFrame* panel = make_panel(QStringLiteral("summary_panel"), COLORS.bg_light, 10);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(15, 15, 15, 15);
    auto* title = make_label(stats_summary_title(period, firma), 18, true);
    title->setObjectName(QStringLiteral("summary_title"));
    column->addWidget(title);

    auto* grid = new QGridLayout;
    grid->setSpacing(20);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->addWidget(make_stat_card(QStringLiteral("📁 Total Fișiere"), record.total, COUNT_COLOR), 0,
                    0);
    // Cells are numbered row by row across three columns, and cell 0 is taken by the total. The
    // first module gets cell 1, which is row 0, column 1; the third gets cell 3, where 3 / 3 gives
    // row 1 and 3 % 3 gives column 0. A further module finds its place without a change here.
    int cell = 1;
    for (const Module& module : modules()) {
        grid->addWidget(make_stat_card(module.stats_title.toString(), record.count(module),
                                       module.stats_color.toString()),
                        cell / 3, cell % 3);
        ++cell;
    }
    // Equal stretch shares spare width evenly, whatever the length of the card titles.
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    column->addLayout(grid);
    return panel;
}

QWidget* make_top_firme_panel(const StatisticsRecord& record) {
    QFrame* panel = make_panel(QStringLiteral("top_panel"), COLORS.bg_light, 10);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(15, 15, 15, 15);
    column->addWidget(
        make_label(QStringLiteral("🏢 Top 10 Firme (Fișiere Sincronizate)"), 16, true));

    const auto top = top_firme(record, 10);
    auto* table = new QTableWidget(int(top.size()), 2);
    table->setObjectName(QStringLiteral("top_firme"));
    table->setAccessibleName(QStringLiteral("Top 10 Firme"));
    table->setHorizontalHeaderLabels({QStringLiteral("Firmă"), QStringLiteral("Fișiere")});
    table->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setColumnWidth(0, 400);
    table->setColumnWidth(1, 100);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control; the arrows move among the cells.
    table->setTabKeyNavigation(false);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setStyleSheet(QStringLiteral("QTableWidget { background-color: %1; border: none;"
                                        " border-radius: 8px; }"
                                        "QHeaderView::section { background-color: %2;"
                                        " border: none; padding: 6px; font-size: 12pt;"
                                        " font-weight: bold; }")
                             .arg(COLORS.bg_medium, COLORS.primary));
    for (int row = 0; row < top.size(); ++row) {
        const QLatin1StringView fill = row % 2 == 0 ? COLORS.bg_light : COLORS.bg_medium;
        table->setItem(row, 0,
                       make_cell(firma_cell_text(top[row].first), false, fill, Qt::AlignLeft));
        QTableWidgetItem* count =
            make_cell(QString::number(top[row].second), true, fill, Qt::AlignHCenter);
        count->setForeground(QColor(COUNT_COLOR));
        table->setItem(row, 1, count);
    }
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(30);
    table->setFixedSize(500, table->horizontalHeader()->sizeHint().height() + 30 * int(top.size()));
    column->addWidget(table, 0, Qt::AlignLeft);
    return panel;
}

QWidget* make_recent_panel(const StatisticsRecord& record) {
    QFrame* panel = make_panel(QStringLiteral("recent_panel"), COLORS.bg_light, 10);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(15, 15, 15, 15);
    column->addWidget(make_label(
        QStringLiteral("⏱️ Activitate Recentă (Ultimele 200 operațiuni)"), 16, true));

    // One read-only plain text of the lines, laid out as they come into view: two hundred
    // word-wrapped labels cost the UI thread hundreds of milliseconds per refresh.
    auto* lines = new QPlainTextEdit;
    lines->setObjectName(QStringLiteral("recent_lines"));
    lines->setAccessibleName(QStringLiteral("Activitate Recentă"));
    lines->setReadOnly(true);
    // A caret the arrows move, so that a screen reader reads the lines one by one.
    lines->setTextInteractionFlags(lines->textInteractionFlags() | Qt::TextSelectableByKeyboard);
    lines->setFixedHeight(200);
    lines->setFont(ui_font(10));
    lines->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    lines->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: %1; color: %2;"
                                        " border: none; padding: 4px; }")
                             .arg(COLORS.bg_medium, COLORS.text_secondary));
    lines->setPlainText(recent_display_lines(record.recent).join(QLatin1Char('\n')));
    column->addWidget(lines);
    return panel;
}

}  // namespace arvesto
