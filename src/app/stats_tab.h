#pragma once

#include "app/app_setup.h"
#include "app/ui_return.h"

#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace arvesto {

class ConfigManager;

// The statistics tab: filters, and the figures of the module logs, parsed on a worker thread
// at once, on every trigger and every minute for the life of the program.
class StatsTab : public QWidget {
    Q_OBJECT

public:
    StatsTab(std::shared_ptr<const ConfigManager> config, StatsParser parse,
             QWidget* parent = nullptr);

    // Starts one parse with the filters as they stand; dropped while one is under way.
    void refresh_stats();
    bool loading() const { return stats_loading; }

    QComboBox* stats_period;
    QComboBox* stats_module;
    QComboBox* stats_firma;
    QPushButton* refresh_button;
    QWidget* stats_container;

private:
    QWidget* create_filters(QWidget* parent);
    void schedule_stats_refresh();
    void render_stats(const std::optional<StatisticsRecord>& record, const QString& period,
                      const QString& firma);
    void update_firma_box(const QStringList& all_firme);
    void show_in_container(QWidget* content);
    // Hands the focus back to the result widget that had it when the container was cleared,
    // once one of that name is drawn again.
    void return_focus();

    std::shared_ptr<const ConfigManager> config;
    StatsParser parse;
    QVBoxLayout* container_layout;
    bool stats_loading = false;  // a parse is under way; only the UI thread touches it
    int clearings = 0;           // times the container was emptied, to drop stale drawing
    QString focus_return;        // name of the result widget the focus waits to go back to
    UiReturn<StatsTab> results{*this};
};

}  // namespace arvesto
