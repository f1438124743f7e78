#pragma once

#include "app/setting_inputs.h"

#include <QObject>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace arvesto {

class ConfigManager;

// The tab "⚙️ Setări": the four starting months, the interval, the start-up options, the logs
// folder, the save and the reset.
class SettingsTab : public QObject {
    Q_OBJECT

public:
    // Builds the tab's content into `page`, which owns it; adds its four month entries to
    // `path_vars`. `restart` replaces the running program by a new run after a reset.
    SettingsTab(ConfigManager& config, PathVars& path_vars, std::function<void()> restart,
                QWidget* page);

    void save_settings();
    // The start-with-Windows box was toggled: writes or removes the launcher at once; when that
    // fails, says so and puts the box back.
    void toggle_startup();
    void open_logs_folder();
    void reset_to_defaults();

    QLineEdit* interval_var = nullptr;
    QLineEdit* delay_var = nullptr;
    QCheckBox* startup_var = nullptr;
    QCheckBox* minimized_var = nullptr;
    QPushButton* logs_button = nullptr;
    QPushButton* save_button = nullptr;
    QPushButton* reset_button = nullptr;

private:
    // Ticks or unticks the box without acting on it.
    void show_launcher(bool present);

    ConfigManager& config;
    PathVars& path_vars;
    std::function<void()> restart;
    QWidget* page;
};

}  // namespace arvesto
