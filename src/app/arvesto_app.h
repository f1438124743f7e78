#pragma once

#include "app/app_setup.h"
#include "app/cycle_notices.h"
#include "app/ui_return.h"
#include "settings/app_identity.h"

#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QString>

#include <map>
#include <memory>
#include <string>

class QCloseEvent;
class QLineEdit;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;

namespace arvesto {

class ConfigManager;
class FoldersTab;
class SettingsTab;
class Header;
class Logger;
class StatsTab;
class StatusCard;
class SyncEngine;

// The main window: owns the settings store, the logger, the engine and the tray icon for the
// life of the process, and shows one status card per module.
class ArvestoApp : public QMainWindow {
    Q_OBJECT

public:
    explicit ArvestoApp(AppSetup setup, QWidget* parent = nullptr);
    ~ArvestoApp() override;

    // The tab of this title, or none.
    QWidget* tab(const QString& title) const;
    void select_tab(const QString& title);

    // A module's state for its card: safe on any thread, the card changes on the UI thread.
    void update_module_status(const QString& module, ModuleState state,
                              const QString& message = {});
    void start_sync();
    void stop_sync();
    void open_log(const QString& module);

    void minimize_to_tray();
    void show_window();
    void quit_app();

    // The first-run wizard; armed 500 ms after construction while first_run holds.
    void show_setup_wizard();

    // Fills the Statistics, Folders and Settings tabs if they are still empty; the window does
    // so by itself right after its first paint. Their fields below are empty until then.
    void create_other_tabs();

    std::shared_ptr<ConfigManager> config_manager;
    std::unique_ptr<Logger> logger;
    std::unique_ptr<SyncEngine> sync_engine;
    QIcon icon_photo;
    std::map<QString, StatusCard*> status_labels;
    // The entries of the Folders and Settings tabs by setting key.
    std::map<std::string, QLineEdit*> path_vars;
    QSystemTrayIcon* tray_icon = nullptr;
    // The tray icon's tooltip: the program's name, and once a cycle has ended, how it went.
    QString tray_tooltip = QString::fromLatin1(APP_NAME);
    QTabWidget* tabview = nullptr;
    QPushButton* btn_start = nullptr;
    QPushButton* btn_stop = nullptr;
    StatsTab* stats_tab = nullptr;
    FoldersTab* folders_tab = nullptr;
    SettingsTab* settings_tab = nullptr;

Q_SIGNALS:
    // quit_app has run: the window is closed and the engine told to stop.
    void ended();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The icon file as read (null when there is none), for the header too.
    QImage set_app_icon();
    void create_ui(const QImage& icon_picture);
    void create_header(const QImage& icon_picture);
    void create_status_tab();
    void create_stats_tab();
    void create_paths_tab();
    void create_settings_tab();
    void create_tray_icon();
    void on_closing();
    void show_module_state(const QString& module, ModuleState state, const QString& message);
    // The engine's reports as the tray shows them while the window is hidden; UI thread.
    void notice_module_state(const QString& module, ModuleState state, const QString& message);
    void notice_cycle_end(bool completed);

    AppSetup setup;
    Header* header = nullptr;
    bool quitting = false;  // quit_app's own close passes without the question
    CycleNotices notices;
    // The engine's reports on their way back from its worker.
    UiReturn<ArvestoApp> engine_reports{*this};
};

}  // namespace arvesto
