#include "cli/session.h"

#include "cli/command.h"

#include <QFileInfo>

namespace arvesto::cli {

std::optional<Session> open_session(const AppPaths& paths) {
    Session session;
    session.paths = paths;
    QString error;
    if (!create_data_folders(session.paths, &error)) {
        err(QStringLiteral("arvesto-sync: %1\n").arg(error));
        return std::nullopt;
    }
    session.config = std::make_unique<ConfigManager>(session.paths);
    session.logger = std::make_unique<Logger>(*session.config);
    return session;
}

std::optional<QString> no_settings_hint(const Session& session) {
    if (QFileInfo::exists(session.paths.config_file)) return std::nullopt;
    return QStringLiteral(
               "arvesto-sync: no settings yet (%1 does not exist): give the archives and the "
               "client drive with \"arvesto-sync config set folder_declaratii PATH\", and "
               "folder_facturi, folder_spv, folder_etransport and folder_dest likewise\n")
        .arg(session.paths.config_file);
}

}  // namespace arvesto::cli
