#pragma once

#include "app/setting_inputs.h"

#include <QObject>

class QPushButton;
class QWidget;

namespace arvesto {

class ConfigManager;

// The tab "📁 Directoare": the source archives, the Kelmora drive and the destination
// templates, with the save of every entry of both settings tabs.
class FoldersTab : public QObject {
    Q_OBJECT

public:
    // Builds the tab's content into `page`, which owns it; adds its ten entries to `path_vars`.
    FoldersTab(ConfigManager& config, PathVars& path_vars, QWidget* page);

    // Stores every entry of `path_vars` and writes the settings file, with a box either way;
    // a starting month that cannot be used refuses the whole save with a box.
    void save_config();

    QPushButton* save_button = nullptr;

private:
    ConfigManager& config;
    PathVars& path_vars;
    QWidget* page;
};

}  // namespace arvesto
