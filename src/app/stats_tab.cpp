#include "app/stats_tab.h"

#include "app/accessible_texts.h"
#include "app/colors.h"
#include "app/stats_results.h"
#include "app/stats_rules.h"
#include "app/widget_style.h"
#include "stats/periods.h"

#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <system_error>
#include <thread>

// The images of a static library are registered by hand before first use.
static void load_images() {
    // The macro declares an external function, so it has to be used outside any namespace; this is
    // why the helper stands above `arvesto`.
    Q_INIT_RESOURCE(app);
}

namespace arvesto {
namespace {

constexpr int REFRESH_INTERVAL_MS = 60'000;

const QString FIRMA_CAPTION = QStringLiteral("Firmă:");

// A styled drop-down button loses the style's arrow: it gets its own.
const QString DOWN_ARROW =
    QStringLiteral("QComboBox::down-arrow { image: url(:/arvesto/down_arrow.png); }");

QString option_menu_style() {
    return QStringLiteral(
               "QComboBox { background-color: %1; border: none; border-radius: 6px;"
               " padding: 4px 8px; }"
               "QComboBox::drop-down { background-color: %2; width: 26px;"
               " border-top-right-radius: 6px; border-bottom-right-radius: 6px; }"
               "QComboBox QAbstractItemView { background-color: %3;"
               " selection-background-color: %1; }")
               .arg(COLORS.primary, COLORS.secondary, COLORS.bg_medium) +
           DOWN_ARROW;
}

QString firma_box_style() {
    return QStringLiteral(
               "QComboBox { background-color: %1; border: 2px solid %2;"
               " border-radius: 6px; padding: 3px 6px; }"
               "QComboBox::drop-down { background-color: %3; width: 26px; }"
               "QComboBox::drop-down:hover { background-color: %4; }"
               "QComboBox QAbstractItemView { background-color: %1;"
               " selection-background-color: %2; }")
               .arg(COLORS.bg_medium, COLORS.primary, COLORS.secondary, COLORS.accent) +
           DOWN_ARROW;
}

// The box is not editable, so setCurrentText only selects an existing item. If `initial` is not
// among `values`, the first item stays selected.
QComboBox* make_option_menu(const QStringList& values, const QString& initial) {
    auto* menu = new QComboBox;
    menu->addItems(values);
    menu->setCurrentText(initial);
    menu->setFixedWidth(150);
    return menu;
}

// A caption above its control.
QWidget* make_block(const QString& caption, QWidget* control) {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* label = make_label(caption, 12);
    label->setBuddy(control);
    column->addWidget(label);
    column->addWidget(control);
    return block;
}

}  // namespace

StatsTab::StatsTab(std::shared_ptr<const ConfigManager> settings, StatsParser parser,
                   QWidget* parent)
    : QWidget(parent),
      stats_period(make_option_menu(period_labels(), QStringLiteral("Ultima lună"))),
      stats_module(make_option_menu(module_labels(), TOATE)),
      stats_firma(new QComboBox),
      refresh_button(new QPushButton(QStringLiteral("🔄 Actualizează"))),
      stats_container(new QWidget),
      config(std::move(settings)),
      parse(std::move(parser)),
      container_layout(new QVBoxLayout(stats_container)) {
    load_images();
    stats_firma->setEditable(true);
    stats_firma->addItem(TOATE);
    stats_firma->setCurrentText(TOATE);
    stats_firma->setInsertPolicy(QComboBox::NoInsert);
    stats_firma->setFixedWidth(250);
    // The box is read by its caption; the text inside it, which a screen reader is told of
    // on its own, by the same.
    stats_firma->lineEdit()->setAccessibleName(entry_name(FIRMA_CAPTION));
    // Suggestions pop up while typing but never replace the typed text on their own.
    stats_firma->completer()->setCompletionMode(QCompleter::PopupCompletion);
    stats_firma->completer()->setFilterMode(Qt::MatchContains);
    stats_firma->completer()->setCaseSensitivity(Qt::CaseInsensitive);

    // Each piece goes in its place before it is styled: moving a styled tree polishes all of it
    // again, the drop-downs' lists and completer included.
    QBoxLayout* column = scrolling_column(this, 0);
    column->setSpacing(20);
    column->addWidget(create_filters(column->parentWidget()));
    container_layout->setContentsMargins(0, 0, 0, 0);
    container_layout->setSpacing(20);
    column->addWidget(stats_container, 1);
    stats_period->setStyleSheet(option_menu_style());
    stats_module->setStyleSheet(option_menu_style());
    stats_firma->setStyleSheet(firma_box_style());

    connect(refresh_button, &QPushButton::clicked, this, &StatsTab::refresh_stats);
    connect(stats_period, &QComboBox::activated, this, &StatsTab::refresh_stats);
    connect(stats_module, &QComboBox::activated, this, &StatsTab::refresh_stats);
    connect(stats_firma, &QComboBox::activated, this, &StatsTab::refresh_stats);

    refresh_stats();
    schedule_stats_refresh();
}

QWidget* StatsTab::create_filters(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("filter_panel"));
    panel->setStyleSheet(panel_style(panel->objectName(), COLORS.bg_light, 10));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(15, 12, 15, 15);
    column->addWidget(make_label(QStringLiteral("🔍 Filtre"), 16, true));

    refresh_button->setFont(ui_font(13, true));
    refresh_button->setFixedHeight(35);

    auto* row = new QHBoxLayout;
    row->setSpacing(15);
    row->addWidget(make_block(QStringLiteral("Perioadă:"), stats_period));
    row->addWidget(make_block(QStringLiteral("Modul:"), stats_module));
    row->addWidget(make_block(FIRMA_CAPTION, stats_firma));
    row->addWidget(refresh_button, 0, Qt::AlignBottom);
    row->addStretch(1);
    column->addLayout(row);
    refresh_button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: none;"
                                                 " border-radius: 6px; padding: 0 14px; }"
                                                 "QPushButton:hover { background-color: %1; }")
                                      .arg(COLORS.success));
    return panel;
}

// Re-arms a single-shot timer on each run, which gives a refresh about every 60 seconds. The tab
// is the timer's context object, so the chain ends when the tab is destroyed. A tick that falls
// into a running refresh is dropped by refresh_stats, not queued.
void StatsTab::schedule_stats_refresh() {
    refresh_stats();
    QTimer::singleShot(REFRESH_INTERVAL_MS, this, &StatsTab::schedule_stats_refresh);
}

void StatsTab::refresh_stats() {
    if (stats_loading) return;
    stats_loading = true;
    show_in_container(
        make_message(QStringLiteral("⏳ Se încarcă statisticile..."), 15, COLORS.text_secondary));

    const QString period = stats_period->currentText();
    const QString module = stats_module->currentText();
    const QString firma = stats_firma->currentText();
    const LocalDateTime start = period_start(period, local_now());

    // The worker owns copies of everything it reads: the tab may be gone before it ends.
    try {
        std::thread([back = results.sender(), parser = parse, settings = config, start, module,
                     period, firma] {
            std::optional<StatisticsRecord> record;
            try {
                record = parser(*settings, start, module, firma);
            } catch (...) {
                record.reset();
            }
            back.post([record = std::move(record), period, firma](StatsTab& tab) {
                tab.render_stats(record, period, firma);
            });
        }).detach();
    } catch (const std::system_error&) {
        render_stats(std::nullopt, period, firma);
    }
}

void StatsTab::render_stats(const std::optional<StatisticsRecord>& record, const QString& period,
                            const QString& firma) {
    stats_loading = false;
    if (!record) {
        show_in_container(
            make_message(QStringLiteral("❌ Eroare la citirea logurilor."), 14, COLORS.error));
        focus_return.clear();
        return;
    }
    update_firma_box(record->all_firme);
    show_in_container(make_summary_panel(*record, period, firma));

    // The other two panels follow as tasks of their own, so that no single task holds the UI
    // thread for the whole drawing; a later clearing of the container drops them.
    auto drawn = std::make_shared<const StatisticsRecord>(*record);
    const int clearing = clearings;
    const bool top = !drawn->per_firma.isEmpty() && firma == TOATE;
    QTimer::singleShot(0, this, [this, drawn, clearing, top] {
        if (clearing != clearings) return;
        if (top) container_layout->addWidget(make_top_firme_panel(*drawn));
        return_focus();
        QTimer::singleShot(0, this, [this, drawn, clearing] {
            if (clearing != clearings) return;
            if (!drawn->recent.isEmpty()) container_layout->addWidget(make_recent_panel(*drawn), 1);
            container_layout->addStretch(1);
            return_focus();
            focus_return.clear();
        });
    });
}

// Puts the current text through complete_firma, so a partly typed name turns into the first listed
// company containing it, or into TOATE when none does. The text is read before clear(), which
// would empty it.
void StatsTab::update_firma_box(const QStringList& all_firme) {
    const QString current = stats_firma->currentText();
    const QStringList choices = firma_choices(all_firme);
    const QString chosen = complete_firma(choices, current);
    stats_firma->clear();
    stats_firma->addItems(choices);
    // `chosen` is either an element of `choices` or TOATE, which firma_choices always includes, so
    // the index is never -1.
    stats_firma->setCurrentIndex(int(choices.indexOf(chosen)));
}

void StatsTab::show_in_container(QWidget* content) {
    ++clearings;
    // A result widget that has the keyboard goes with the rest: the focus would be lost, and
    // a screen reader left with nothing to read, every minute.
    QWidget* focus = window()->focusWidget();
    if (focus != nullptr && stats_container->isAncestorOf(focus)) {
        focus_return = focus->objectName();
        refresh_button->setFocus(Qt::OtherFocusReason);
    }
    while (QLayoutItem* item = container_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    container_layout->addWidget(content);
}

void StatsTab::return_focus() {
    if (focus_return.isEmpty()) return;
    // The user moved on while the results were drawn: the focus stays where they took it.
    if (window()->focusWidget() != refresh_button) {
        focus_return.clear();
        return;
    }
    if (QWidget* back = stats_container->findChild<QWidget*>(focus_return)) {
        back->setFocus(Qt::OtherFocusReason);
        focus_return.clear();
    }
}

}  // namespace arvesto
