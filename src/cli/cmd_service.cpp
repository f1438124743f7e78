// arvesto-sync service install|uninstall|run: the cycles of `run` as a Windows service, which
// runs at boot whether or not anyone is logged on.
#include "cli/command.h"
#include "cli/session.h"
#include "cli/sync_report.h"
#include "platform/native_path.h"
#include "platform/startup_launcher.h"
#include "platform/system_service.h"
#include "sync/standard_cycle.h"
#include "sync/sync_engine.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace arvesto::cli {
namespace {

constexpr int IDLE_POLL_MS = 1000;

struct ServiceArguments {
    QString appdata;  // the folder whose "Arvesto" holds the service's settings and logs
    QString account;
    QString password;
    int workers = 0;  // automatic
};

// --appdata DIR [--workers N], and for an install [--account NAME [--password TEXT]].
std::optional<ServiceArguments> parse_arguments(const QStringList& args, bool install) {
    ServiceArguments parsed;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        const QString& option = args[i];
        const QString& value = args[i + 1];
        if (option == QLatin1String("--appdata") && !value.isEmpty()) {
            parsed.appdata = QDir::toNativeSeparators(QFileInfo(value).absoluteFilePath());
        } else if (option == QLatin1String("--workers") && workers_argument(value)) {
            parsed.workers = *workers_argument(value);
        } else if (install && option == QLatin1String("--account") && !value.isEmpty()) {
            parsed.account = value;
        } else if (install && option == QLatin1String("--password")) {
            parsed.password = value;
        } else {
            return std::nullopt;
        }
    }
    if (args.size() % 2 != 0 || parsed.appdata.isEmpty()) return std::nullopt;
    if (!parsed.password.isEmpty() && parsed.account.isEmpty()) return std::nullopt;
    return parsed;
}

int install(const QStringList& args) {
    const std::optional<ServiceArguments> parsed = parse_arguments(args, true);
    if (!parsed) return usage_error();
    platform::ServiceInstall setup;
    setup.program = platform::running_executable();
    setup.arguments = {"service", "run", "--appdata", parsed->appdata.toStdString()};
    if (parsed->workers != 0) {
        setup.arguments.push_back("--workers");
        setup.arguments.push_back(std::to_string(parsed->workers));
    }
    setup.account = parsed->account.toStdString();
    setup.password = parsed->password.toStdString();
    if (const std::optional<std::string> failed = platform::install_service(setup)) {
        err(QStringLiteral("arvesto-sync: %1\n").arg(QString::fromStdString(*failed)));
        return 1;
    }
    out(QStringLiteral("service %1 installed; it starts with the system and keeps its settings "
                       "and logs in %2.\n"
                       "Set them with APPDATA=%3 and `arvesto-sync config`, then start it: "
                       "sc start %1\n")
            .arg(QLatin1String(platform::SERVICE_NAME),
                 AppPaths::under(parsed->appdata).appdata_dir, parsed->appdata));
    return 0;
}

int uninstall(const QStringList& args) {
    if (!args.isEmpty()) return usage_error();
    if (const std::optional<std::string> failed = platform::uninstall_service()) {
        err(QStringLiteral("arvesto-sync: %1\n").arg(QString::fromStdString(*failed)));
        return 1;
    }
    out(QStringLiteral("service %1 stopped and removed; its settings and logs stay\n")
            .arg(QLatin1String(platform::SERVICE_NAME)));
    return 0;
}

// The cycles of `run` until the manager asks the service to stop or the system shuts down.
int serve_cycles(const ServiceArguments& arguments, platform::ServiceControl& control) {
    std::optional<Session> session = open_session(AppPaths::under(arguments.appdata));
    if (!session) return 1;
    SyncReport report(false);
    SyncEngine engine(*session->config, *session->logger, report.status_callback(),
                      standard_cycle());
    engine.set_run_options(report.run_options(false, arguments.workers));
    engine.start();
    if (!engine.is_running()) return 1;
    control.report_running();
    control.wait_for_stop();
    // The company under way is finished and its run's summary logged before the service ends.
    engine.stop();
    while (!engine.wait_until_idle(IDLE_POLL_MS)) control.report_stopping();
    return 0;
}

int run_service(const QStringList& args) {
    const std::optional<ServiceArguments> parsed = parse_arguments(args, false);
    if (!parsed) return usage_error();
    const std::optional<std::string> failed = platform::serve_as_service(
        [&parsed](platform::ServiceControl& control) { return serve_cycles(*parsed, control); });
    if (failed) {
        err(QStringLiteral("arvesto-sync: %1\n").arg(QString::fromStdString(*failed)));
        return 1;
    }
    return 0;
}

int service(const QStringList& args) {
    if (args.isEmpty()) return usage_error();
    const QStringList rest = args.mid(1);
    if (args[0] == QLatin1String("install")) return install(rest);
    if (args[0] == QLatin1String("uninstall")) return uninstall(rest);
    if (args[0] == QLatin1String("run")) return run_service(rest);
    return usage_error();
}

const bool registered = register_command({
    QStringLiteral("service"),
    32,
    QStringLiteral(
        "  arvesto-sync service install --appdata DIR [--account NAME [--password TEXT]]\n"
        "                    [--workers N]        install the Windows service that runs the\n"
        "                                         cycles of `run` at boot, with the settings\n"
        "                                         and logs of DIR\\Arvesto (as APPDATA=DIR);\n"
        "                                         account: NT AUTHORITY\\NetworkService\n"
        "  arvesto-sync service uninstall         stop the service and remove it\n"
        "  arvesto-sync service run --appdata DIR [--workers N]\n"
        "                                         what the Service Control Manager starts"),
    service,
});

}  // namespace
}  // namespace arvesto::cli
