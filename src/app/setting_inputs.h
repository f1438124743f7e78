#pragma once

// The labelled entries of the Folders and Settings tabs, shared by both: each entry joins
// `path_vars` under its setting key and starts with the key's stored text.

#include "app/settings_rules.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace arvesto {

class ConfigManager;

using PathVars = std::map<std::string, QLineEdit*>;

// A path entry with a folder-picker button; a chosen folder replaces the text, a cancel
// leaves it.
QLineEdit* create_path_input(QBoxLayout* area, ConfigManager& config, PathVars& path_vars,
                             const std::string& key, const QString& label);
// A text entry that shows `placeholder` while empty.
QLineEdit* create_text_input(QBoxLayout* area, ConfigManager& config, PathVars& path_vars,
                             const std::string& key, const QString& label,
                             const QString& placeholder = {});
// A destination-template entry, without a picker.
QLineEdit* create_dest_input(QBoxLayout* area, ConfigManager& config, PathVars& path_vars,
                             const std::string& key, const QString& label);

// Stores the text of every entry under its key, exactly as typed.
void store_path_vars(ConfigManager& config, const PathVars& path_vars);
// Every entry whose setting now holds a non-empty text takes that text; the others keep theirs.
void reload_ui_values(const ConfigManager& config, const PathVars& path_vars);

// The four starting-month entries of `path_vars`, named by their module.
std::vector<CheckedEntry> month_entries(const PathVars& path_vars);
// When any entry holds a text that cannot be stored, shows the box that refuses the save and
// answers true: the caller then stores nothing.
bool refuse_unusable(QWidget* window, const std::vector<CheckedEntry>& entries);

// A tab's section title, bold and left-aligned.
QLabel* section_title(const QString& text, int points, QWidget* parent = nullptr);
// A line of height 2 in the border colour, with `space` above and below.
void add_separator(QBoxLayout* area, int space = 20);

}  // namespace arvesto
