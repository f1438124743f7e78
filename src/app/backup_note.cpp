#include "app/backup_note.h"

#include "app/message_box.h"
#include "settings/config_manager.h"

#include <QDir>

namespace arvesto {
namespace {

QString note(const QString& kept) {
    return QStringLiteral("Fișierul de setări anterior nu putea fi citit; a fost păstrat ca %1.")
        .arg(QDir::toNativeSeparators(kept));
}

}  // namespace

QString with_backup_note(ConfigManager& config, const QString& text) {
    const QString kept = config.take_kept_copy();
    return kept.isEmpty() ? text : text + QStringLiteral("\n\n") + note(kept);
}

void show_backup_note(QWidget* parent, ConfigManager& config) {
    const QString kept = config.take_kept_copy();
    if (!kept.isEmpty()) MessageBox::information(parent, QStringLiteral("Info"), note(kept));
}

}  // namespace arvesto
