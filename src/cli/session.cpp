#include "cli/session.h"

#include "cli/command.h"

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

}  // namespace arvesto::cli
