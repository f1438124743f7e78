#include "app/settings_tab.h"

#include "app/accessible_texts.h"
#include "app/backup_note.h"
#include "app/colors.h"
#include "app/message_box.h"
#include "app/setting_check_box.h"
#include "app/settings_rules.h"
#include "app/widget_style.h"
#include "platform/startup_manager.h"
#include "settings/config_manager.h"
#include "settings/modules.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>

namespace arvesto {
namespace {

constexpr int SECTION_POINTS = 15;

const QString INTERVAL_CAPTION = QStringLiteral("Interval (minute)");
const QString DELAY_CAPTION = QStringLiteral("Întârziere (minute)");

QFrame* panel(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("settings_panel"));
    frame->setStyleSheet(panel_style(frame->objectName(), COLORS.bg_light, 10));
    return frame;
}

QLabel* panel_label(const QString& text, QWidget* parent) {
    QLabel* label = make_label(text, 13, false, {}, parent);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

// The entry of `caption`, which a screen reader then reads as its name.
QLineEdit* number_entry(const QString& text, QLabel* caption) {
    auto* line = new QLineEdit(text, caption->parentWidget());
    caption->setBuddy(line);
    line->setAccessibleName(entry_name(caption->text()));
    line->setFont(ui_font(12));
    line->setFixedWidth(100);
    line->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: 1px solid %2;"
                                       " border-radius: 6px; padding: 4px 6px; }")
                            .arg(COLORS.bg_medium, COLORS.border));
    return line;
}

QPushButton* wide_button(const QString& text, int points, bool bold, int height,
                         QLatin1StringView fill, QLatin1StringView hover) {
    // Made without a parent; addWidget later gives it to the widget of the column, which then owns
    // it. A button that is never added would have no owner.
    auto* button = new QPushButton(text);
    button->setFont(ui_font(points, bold));
    button->setFixedHeight(height);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: 8px; }"
                       "QPushButton:hover { background-color: %2; }")
            .arg(fill, hover));
    return button;
}

}  // namespace

SettingsTab::SettingsTab(ConfigManager& config_manager, PathVars& vars,
                         std::function<void()> restart_program, QWidget* tab_page)
    : QObject(tab_page),
      config(config_manager),
      path_vars(vars),
      restart(std::move(restart_program)),
      page(tab_page) {
    QBoxLayout* column = scrolling_column(page, 10);
    QWidget* content = column->parentWidget();

    column->addWidget(section_title(QStringLiteral("📅 Luna de pornire"), SECTION_POINTS, content));
    for (const Module& module : modules())
        create_text_input(column, config, path_vars, std::string(module.luna_minima_key),
                          module.label.toString(), QStringLiteral("Ex: 2024.07"));
    add_separator(column);

    column->addWidget(
        section_title(QStringLiteral("⏱️ Interval Sincronizare"), SECTION_POINTS, content));
    QFrame* interval_panel = panel(content);
    auto* interval_row = new QHBoxLayout(interval_panel);
    interval_row->setContentsMargins(15, 15, 15, 15);
    QLabel* interval_caption = panel_label(INTERVAL_CAPTION + QLatin1Char(':'), interval_panel);
    interval_row->addWidget(interval_caption);
    interval_var = number_entry(interval_text(config), interval_caption);
    interval_row->addWidget(interval_var);
    interval_row->addStretch(1);
    column->addWidget(interval_panel);
    add_separator(column);

    column->addWidget(section_title(QStringLiteral("🚀 Pornire Automată"), SECTION_POINTS, content));
    QFrame* startup_panel = panel(content);
    auto* startup_column = new QVBoxLayout(startup_panel);
    startup_column->setContentsMargins(15, 15, 15, 15);
    startup_column->setAlignment(Qt::AlignLeft);
    startup_var = new SettingCheckBox(QStringLiteral("Pornire automată cu Windows"), COLORS.primary,
                                      startup_panel);
    startup_var->setFont(ui_font(12));
    startup_var->setChecked(StartupManager::is_startup_enabled());
    // However the box is toggled: a click, the keyboard or a screen reader's action.
    connect(startup_var, &QCheckBox::toggled, this, &SettingsTab::toggle_startup);
    startup_column->addWidget(startup_var);
    QLabel* delay_caption = panel_label(DELAY_CAPTION + QLatin1Char(':'), startup_panel);
    startup_column->addWidget(delay_caption);
    delay_var = number_entry(delay_text(config), delay_caption);
    startup_column->addWidget(delay_var);
    minimized_var = new SettingCheckBox(QStringLiteral("Pornire minimizat în tray"), COLORS.primary,
                                        startup_panel);
    minimized_var->setFont(ui_font(12));
    minimized_var->setChecked(config.get_bool(START_MINIMIZED));
    startup_column->addWidget(minimized_var);
    column->addWidget(startup_panel);

    logs_button = wide_button(QStringLiteral("📂 Deschide Folder Loguri"), 13, false, 40,
                              COLORS.bg_light, COLORS.accent);
    connect(logs_button, &QPushButton::clicked, this, &SettingsTab::open_logs_folder);
    column->addSpacing(10);
    column->addWidget(logs_button);

    save_button = wide_button(QStringLiteral("💾 Salvează Setările"), 14, true, 45, COLORS.primary,
                              COLORS.accent);
    connect(save_button, &QPushButton::clicked, this, &SettingsTab::save_settings);
    column->addWidget(save_button);
    add_separator(column, 15);

    reset_button = wide_button(QStringLiteral("🔄 Resetează la Valori Implicite"), 13, false, 40,
                               COLORS.error, QLatin1StringView("#C82333"));
    connect(reset_button, &QPushButton::clicked, this, &SettingsTab::reset_to_defaults);
    column->addWidget(reset_button);
    column->addStretch(1);
}

void SettingsTab::save_settings() {
    std::vector<CheckedEntry> checked = month_entries(path_vars);
    checked.push_back({INTERVAL_CAPTION, interval_var->text(), EntryRule::IntervalMinutes});
    checked.push_back({DELAY_CAPTION, delay_var->text(), EntryRule::DelayMinutes});
    if (refuse_unusable(page->window(), checked)) return;
    config.set_int(SYNC_INTERVAL.key, *interval_seconds(interval_var->text()));
    config.set_int(START_DELAY_MINUTES.key, *delay_minutes(delay_var->text()));
    config.set_bool(START_MINIMIZED.key, minimized_var->isChecked());
    store_path_vars(config, path_vars);
    toggle_startup();
    if (config.save_config())
        MessageBox::information(
            page->window(), QStringLiteral("OK"),
            with_backup_note(config, QStringLiteral("Setările au fost salvate!")));
}

void SettingsTab::toggle_startup() {
    const bool wanted = startup_var->isChecked();
    if (wanted) {
        if (refuse_unusable(page->window(),
                            {{DELAY_CAPTION, delay_var->text(), EntryRule::DelayMinutes}})) {
            show_launcher(false);
            return;
        }
        StartupManager::enable_startup(*delay_minutes(delay_var->text()));
    } else {
        StartupManager::disable_startup();
    }
    // The box always shows whether the launcher is there: a failure is said and undone.
    if (StartupManager::is_startup_enabled() == wanted) return;
    show_launcher(!wanted);
    const QString folder = QDir::toNativeSeparators(
        QString::fromStdString(StartupManager::get_startup_path().string()));
    MessageBox::error(page->window(), QStringLiteral("Eroare"),
                      launcher_failure_text(wanted, QFileInfo(folder).isDir(), folder));
}

void SettingsTab::show_launcher(bool present) {
    const QSignalBlocker quiet(startup_var);
    startup_var->setChecked(present);
}

void SettingsTab::open_logs_folder() {
    const QString log_dir = config.paths().log_dir;
    // False for a plain file as well as for a missing path; both lead to the message below.
    if (QFileInfo(log_dir).isDir()) {
        // fromLocalFile turns the path into a file URL. Read directly as a URL, a Windows path
        // would have its drive letter taken for the scheme.
        QDesktopServices::openUrl(QUrl::fromLocalFile(log_dir));
        return;
    }
    MessageBox::information(
        page->window(), QStringLiteral("Info"),
        QStringLiteral("Folderul logs nu există: %1").arg(QDir::toNativeSeparators(log_dir)));
}

void SettingsTab::reset_to_defaults() {
    if (!MessageBox::ask_yes_no(page->window(), QStringLiteral("⚠️ Confirmare Reset"),
                                QStringLiteral("Ești sigur că vrei să resetezi toate setările la "
                                               "valorile implicite?\n\nAceastă acțiune nu poate "
                                               "fi anulată!")))
        return;
    config.reset_config();
    config.set_bool(FIRST_RUN.key, true);
    config.save_config();
    MessageBox::information(page->window(), QStringLiteral("✅ Reset complet"),
                            with_backup_note(config, QStringLiteral("Configurația a fost resetată."
                                                                    "\n\nAplicația se va "
                                                                    "reporni.")));
    restart();
}

}  // namespace arvesto
