#pragma once

// What the window says after a save that kept an unreadable settings file aside.

#include <QString>

class QWidget;

namespace arvesto {

class ConfigManager;

// `text` followed by the note, when the last save kept a copy; `text` alone otherwise.
QString with_backup_note(ConfigManager& config, const QString& text);
// For a save that shows no box of its own: the note in a box of its own, when there is one.
void show_backup_note(QWidget* parent, ConfigManager& config);

}  // namespace arvesto
