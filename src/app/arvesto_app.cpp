#include "app/arvesto_app.h"

#include "app/after_first_paint.h"
#include "app/app_restart.h"
#include "app/backup_note.h"
#include "app/colors.h"
#include "app/folders_tab.h"
#include "app/header.h"
#include "app/message_box.h"
#include "app/settings_tab.h"
#include "app/setup_wizard.h"
#include "app/stats_tab.h"
#include "app/status_card.h"
#include "app/tray_icon.h"
#include "app/widget_style.h"
#include "app/window_rules.h"
#include "settings/config_manager.h"
#include "settings/logger.h"
#include "settings/modules.h"
#include "sync/sync_engine.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace arvesto {
namespace {

const QString TAB_STATUS = QStringLiteral("📊 Status");
const QString TAB_STATS = QStringLiteral("📈 Statistici");
const QString TAB_PATHS = QStringLiteral("📁 Directoare");
const QString TAB_SETTINGS = QStringLiteral("⚙️ Setări");

// A window not painted this soon (hidden at once, or on a display that never shows it) gets its
// other pages all the same; well after any first paint, so that one comes first even under load.
constexpr int OTHER_TABS_LATEST_MS = 1000;

// The length is passed explicitly, and the flush brings the line out at once even when stdout is a
// pipe or a file with a full buffer behind it.
void print_line(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

}  // namespace

ArvestoApp::ArvestoApp(AppSetup app_setup, QWidget* parent)
    : QMainWindow(parent), setup(std::move(app_setup)) {
    setWindowTitle(
        QStringLiteral("%1 v%2").arg(QLatin1StringView(APP_NAME), QLatin1StringView(APP_VERSION)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(window_geometry(screen->size()));
    setMinimumSize(WINDOW_MINIMUM_SIZE);

    config_manager = std::make_shared<ConfigManager>(setup.paths);
    logger = std::make_unique<Logger>(*config_manager);
    sync_engine = std::make_unique<SyncEngine>(
        *config_manager, *logger,
        [reports = engine_reports.sender()](const QString& module, ModuleState state,
                                            const QString& message) {
            reports.post([module, state, message](ArvestoApp& app) {
                app.show_module_state(module, state, message);
                app.notice_module_state(module, state, message);
            });
        },
        setup.cycle,
        [reports = engine_reports.sender()](bool completed) {
            reports.post([completed](ArvestoApp& app) { app.notice_cycle_end(completed); });
        });

    create_ui(set_app_icon());

    if (config_manager->get_bool(START_MINIMIZED))
        QTimer::singleShot(100, this, &ArvestoApp::minimize_to_tray);
}

// Members go in reverse order of declaration, and status_labels is declared after sync_engine:
// without the explicit reset the map would be gone while the worker could still look into it.
ArvestoApp::~ArvestoApp() {
    // The engine's worker ends first, while everything it was given is still whole.
    sync_engine.reset();
}

// Two sizes leave this method: the window icon is scaled to 32 by 32, and the caller gets the
// picture as read. A missing file gives a null image silently, an unreadable one also prints the
// reader's error; in both cases the window keeps its default icon.
QImage ArvestoApp::set_app_icon() {
    if (!QFileInfo(setup.icon_path).isFile()) return {};
    QImageReader reader(setup.icon_path);
    const QImage icon_picture = reader.read();
    if (icon_picture.isNull()) {
        print_line(QStringLiteral("Icon error: ") + reader.errorString());
        return {};
    }
    // The aspect ratio is ignored, so a picture of 64 by 32 is squeezed into the square.
    const QImage image = icon_picture.convertToFormat(QImage::Format_RGBA8888)
                             .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    icon_photo = QIcon(QPixmap::fromImage(image));
    setWindowIcon(icon_photo);
    QGuiApplication::setWindowIcon(icon_photo);
    return icon_picture;
}

void ArvestoApp::create_ui(const QImage& icon_picture) {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    central->setStyleSheet(
        QStringLiteral("#central { background-color: %1; }").arg(COLORS.bg_dark));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    create_header(icon_picture);
    column->addWidget(header);

    tabview = new QTabWidget(central);
    tabview->setDocumentMode(false);
    // The four titles fit well within the minimum width: a bar that never scrolls spares the
    // measuring of its titles for scroll buttons while the window is first laid out.
    tabview->setUsesScrollButtons(false);
    // The tab bar is the stop for the keyboard; the view around it, which hands its focus on to
    // the bar, would be told to a screen reader as a nameless focusable part. The view passes
    // its policy on to the bar, which then takes its own back.
    tabview->setFocusPolicy(Qt::NoFocus);
    tabview->tabBar()->setFocusPolicy(Qt::TabFocus);
    tabview->setStyleSheet(
        QStringLiteral("QTabWidget::pane { background-color: %1; border: none;"
                       " border-radius: 8px; top: -1px; }"
                       "QTabBar::tab { background-color: %2; padding: 8px 18px; margin-right: 2px;"
                       " border-top-left-radius: 6px; border-top-right-radius: 6px; }"
                       "QTabBar::tab:selected { background-color: %3; }"
                       "QTabBar::tab:hover:!selected { background-color: %4; }")
            .arg(COLORS.bg_medium, COLORS.bg_light, COLORS.primary, COLORS.accent));
    for (const QString& title : {TAB_STATUS, TAB_STATS, TAB_PATHS, TAB_SETTINGS}) {
        auto* page = new QWidget;
        tabview->addTab(page, title);
        page->setObjectName(QStringLiteral("tab_page"));
        page->setStyleSheet(
            QStringLiteral("#tab_page { background-color: %1; }").arg(COLORS.bg_medium));
    }
    auto* tabs_area = new QVBoxLayout;
    tabs_area->setContentsMargins(20, 10, 20, 20);
    tabs_area->addWidget(tabview);
    column->addLayout(tabs_area, 1);
    tabview->setCurrentIndex(0);

    create_status_tab();
    enter_presses_buttons(central);
    // The first paint needs the header, the tab bar and the status tab only: the other pages
    // are filled in the task right after it, or at the latest OTHER_TABS_LATEST_MS from now.
    after_first_paint(this, [this] { create_other_tabs(); });
    QTimer::singleShot(OTHER_TABS_LATEST_MS, this, &ArvestoApp::create_other_tabs);

    if (config_manager->get_bool(FIRST_RUN))
        QTimer::singleShot(500, this, &ArvestoApp::show_setup_wizard);
}

void ArvestoApp::create_header(const QImage& icon_picture) {
    // The header shows the picture the window icon was made from: the file is read once.
    header = new Header(icon_picture, centralWidget());
    btn_start = header->btn_start;
    btn_stop = header->btn_stop;
    connect(btn_start, &QPushButton::clicked, this, &ArvestoApp::start_sync);
    connect(btn_stop, &QPushButton::clicked, this, &ArvestoApp::stop_sync);
}

void ArvestoApp::create_status_tab() {
    QBoxLayout* stack = scrolling_column(tab(TAB_STATUS), 0);
    for (const Module& module : modules()) {
        auto* card =
            new StatusCard(module.card_title.toString(), module.card_description.toString(),
                           config_manager->get_bool(module.sync_key, true), stack->parentWidget());
        const std::string_view key = module.sync_key;
        connect(card->check_box, &QCheckBox::toggled, this, [this, key](bool checked) {
            config_manager->set_bool(key, checked);
            // A failed write is not shown: the value stays in memory for the next save.
            config_manager->save_config();
            show_backup_note(this, *config_manager);
        });
        const QString id = module.id_text();
        connect(card->log_button, &QPushButton::clicked, this, [this, id] { open_log(id); });
        status_labels.emplace(id, card);
        stack->addWidget(card);
    }
    stack->addStretch(1);
}

void ArvestoApp::create_other_tabs() {
    if (stats_tab != nullptr) return;
    create_stats_tab();
    create_paths_tab();
    create_settings_tab();
    enter_presses_buttons(tabview);
}

void ArvestoApp::create_stats_tab() {
    QWidget* page = tab(TAB_STATS);
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(0, 0, 0, 0);
    stats_tab = new StatsTab(config_manager, setup.parse, page);
    page_layout->addWidget(stats_tab);
}

void ArvestoApp::create_paths_tab() {
    // The same path_vars map goes to this tab, the Settings tab and the wizard, so all three work
    // on one set of entries.
    folders_tab = new FoldersTab(*config_manager, path_vars, tab(TAB_PATHS));
}

void ArvestoApp::create_settings_tab() {
    settings_tab =
        new SettingsTab(*config_manager, path_vars, restart_application, tab(TAB_SETTINGS));
}

void ArvestoApp::show_setup_wizard() {
    create_other_tabs();
    auto* wizard = new SetupWizard(*config_manager, path_vars, this);
    connect(wizard, &SetupWizard::saved, this, [this] { select_tab(TAB_PATHS); });
    connect(wizard, &QDialog::finished, this, [this] { take_keyboard_back(this); });
    wizard->show();
}

// Compares the displayed text, so a renamed tab has to be looked up by its new title; an unknown
// title gives null.
QWidget* ArvestoApp::tab(const QString& title) const {
    for (int i = 0; i < tabview->count(); ++i) {
        if (tabview->tabText(i) == title) return tabview->widget(i);
    }
    return nullptr;
}

void ArvestoApp::select_tab(const QString& title) {
    if (QWidget* page = tab(title)) tabview->setCurrentWidget(page);
}

void ArvestoApp::update_module_status(const QString& module, ModuleState state,
                                      const QString& message) {
    engine_reports.sender().post([module, state, message](ArvestoApp& app) {
        app.show_module_state(module, state, message);
    });
}

void ArvestoApp::show_module_state(const QString& module, ModuleState state,
                                   const QString& message) {
    const auto found = status_labels.find(module);
    if (found != status_labels.end()) found->second->show_status(status_display(state, message));
}

void ArvestoApp::start_sync() {
    for (const Module& module : modules()) {
        if (config_manager->get_bool(module.sync_key, true))
            update_module_status(module.id_text(), ModuleState::Running);
    }
    sync_engine->start();
    // A worker that could not be created leaves the engine stopped, and START usable.
    header->show_engine_running(sync_engine->is_running());
}

void ArvestoApp::stop_sync() {
    sync_engine->stop();
    header->show_engine_running(false);
}

void ArvestoApp::open_log(const QString& module) {
    const Module* found = find_module(module);
    const QString path = found ? config_manager->get_text(found->log_key) : QString();
    // An unknown module, an empty path, a missing file and a system that refuses to open it all
    // end at the same message.
    if (!path.isEmpty() && QFileInfo(path).isFile() &&
        QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    MessageBox::information(this, QStringLiteral("Info"), QStringLiteral("Log inexistent"));
}

void ArvestoApp::minimize_to_tray() {
    // The icon is made on first need and then kept; after a failure the pointer stays null, so the
    // next call tries again.
    if (tray_icon == nullptr) create_tray_icon();
    if (tray_icon != nullptr) {
        hide();
    } else {
        // Without a tray a hidden window could not be reached again: the taskbar keeps it.
        showMinimized();
    }
}

void ArvestoApp::create_tray_icon() {
    QString error;
    tray_icon = make_tray_icon(setup.icon_path,
                               {[this] { show_window(); }, [this] { start_sync(); },
                                [this] { stop_sync(); }, [this] { quit_app(); }},
                               this, &error);
    if (tray_icon == nullptr)
        print_line(QStringLiteral("Tray error: ") + error);
    else
        tray_icon->setToolTip(tray_tooltip);
}

void ArvestoApp::notice_module_state(const QString& module, ModuleState state,
                                     const QString& message) {
    const std::optional<TrayNotice> notice =
        notices.module_reported(module, state, message, !isVisible());
    if (notice && setup.notify) setup.notify(tray_icon, notice->title, notice->text);
}

void ArvestoApp::notice_cycle_end(bool completed) {
    tray_tooltip = notices.cycle_ended(QDateTime::currentDateTime(), completed);
    if (tray_icon != nullptr) tray_icon->setToolTip(tray_tooltip);
}

void ArvestoApp::show_window() {
    // Queued, so the window comes up in a later turn of the event loop, after the tray's own
    // handler has returned. showNormal brings back both a hidden and a minimized window.
    QMetaObject::invokeMethod(
        this,
        [this] {
            showNormal();
            raise();
            activateWindow();
        },
        Qt::QueuedConnection);
}

void ArvestoApp::quit_app() {
    sync_engine->stop();
    if (tray_icon != nullptr) {
        tray_icon->hide();
        delete tray_icon;
        // Cleared so that no later call uses the deleted icon.
        tray_icon = nullptr;
    }
    // Set before close(), or closeEvent would ask the question again.
    quitting = true;
    close();
    Q_EMIT ended();
}

void ArvestoApp::closeEvent(QCloseEvent* event) {
    // Inside this handler quit_app's own close() does nothing: the answer decides here.
    if (!quitting) on_closing();
    // Checked a second time because on_closing may have changed it: answering Nu runs quit_app,
    // which sets quitting, and the event is accepted; answering Da leaves it false, and the window
    // is only hidden or minimized.
    if (quitting)
        event->accept();
    else
        event->ignore();
}

void ArvestoApp::on_closing() {
    // Escape or the box's own close takes the close back: the window stays as it was.
    switch (MessageBox::ask_yes_no_or_back(
        this, QStringLiteral("Minimizare"),
        QStringLiteral("Minimizezi în tray?\n(Da=tray, Nu=închide)"))) {
        case MessageBox::Answer::Yes:
            minimize_to_tray();
            break;
        case MessageBox::Answer::No:
            quit_app();
            break;
        case MessageBox::Answer::TakenBack:
            break;
    }
}

}  // namespace arvesto
