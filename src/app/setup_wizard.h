#pragma once

#include "app/setting_inputs.h"
#include "app/wizard_rules.h"

#include <QDate>
#include <QDialog>

#include <utility>
#include <vector>

class QLineEdit;
class QPushButton;

namespace arvesto {

class ConfigManager;

// The first-run wizard: one scrolling form for the source folders, the Kelmora drive, the
// destination templates and one starting month for every module. It belongs to the main
// window, holds the application's input while open and deletes itself when it closes. Its
// close button stores nothing, so it opens again at the next start.
class SetupWizard : public QDialog {
    Q_OBJECT

public:
    SetupWizard(ConfigManager& config, PathVars& path_vars, QWidget* main_window,
                QDate today = QDate::currentDate());

    // Stores every entry, mirrors them into the tabs, turns the wizard off and closes it; after
    // the box emits `saved`.
    void save_wizard();
    // Turns the wizard off and closes it; nothing typed is stored.
    void skip_wizard();

    // The entries in the wizard's order.
    std::vector<std::pair<const WizardField*, QLineEdit*>> wizard_vars;
    QPushButton* skip_button = nullptr;
    QPushButton* save_button = nullptr;

Q_SIGNALS:
    // The saved wizard's box was dismissed.
    void saved();

private:
    void build(QDate today);

    ConfigManager& config;
    PathVars& path_vars;
};

}  // namespace arvesto
