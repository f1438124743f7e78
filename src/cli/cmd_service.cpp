// arvesto-sync service install|uninstall|run: the cycles of `run` as a Windows service, which
// runs at boot whether or not anyone is logged on.
#include "cli/command.h"
#include "cli/cycle_loop.h"
#include "cli/session.h"
#include "cli/sync_report.h"
#include "platform/startup_launcher.h"
#include "platform/system_service.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <optional>
#include <variant>

namespace arvesto::cli {
namespace {

struct ServiceArguments {
    QString appdata;  // the folder whose "Arvesto" holds the service's settings and logs
    QString account;
    QString password;
    int workers = 0;  // automatic
};

// --appdata DIR [--workers N], and for an install [--account NAME [--password TEXT]]. The
// mistake in one line when the words cannot be read.
std::variant<ServiceArguments, QString> parse_arguments(const QString& command,
                                                        const QStringList& args, bool install) {
    ServiceArguments parsed;
    QStringList given;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const QString& option = args[i];
        const bool known =
            option == QLatin1String("--appdata") || option == QLatin1String("--workers") ||
            (install &&
             (option == QLatin1String("--account") || option == QLatin1String("--password")));
        if (!known) return unknown_argument(command, option);
        if (given.contains(option)) return QStringLiteral("%1 given twice").arg(option);
        given.append(option);
        if (i + 1 >= args.size()) {
            if (option == QLatin1String("--workers")) return workers_mistake({});
            return QStringLiteral("%1 needs a value").arg(option);
        }
        const QString& value = args[i + 1];
        if (option == QLatin1String("--workers")) {
            const std::optional<int> workers = workers_argument(value);
            if (!workers) return workers_mistake(value);
            parsed.workers = *workers;
        } else if (value.isEmpty()) {
            return QStringLiteral("%1 needs a value").arg(option);
        } else if (option == QLatin1String("--appdata")) {
            parsed.appdata = QDir::toNativeSeparators(QFileInfo(value).absoluteFilePath());
        } else if (option == QLatin1String("--account")) {
            parsed.account = value;
        } else {
            parsed.password = value;
        }
    }
    if (parsed.appdata.isEmpty())
        return QStringLiteral("%1 needs --appdata DIR, the folder of the service's data")
            .arg(command);
    if (!parsed.password.isEmpty() && parsed.account.isEmpty())
        return QStringLiteral("--password goes with --account");
    return parsed;
}

int install(const QStringList& args) {
    const auto read = parse_arguments(QStringLiteral("service install"), args, true);
    if (const QString* mistake = std::get_if<QString>(&read)) return usage_error(*mistake);
    const ServiceArguments& parsed = std::get<ServiceArguments>(read);
    platform::ServiceInstall setup;
    setup.program = platform::running_executable();
    setup.arguments = {"service", "run", "--appdata", parsed.appdata.toStdString()};
    if (parsed.workers != 0) {
        setup.arguments.push_back("--workers");
        setup.arguments.push_back(std::to_string(parsed.workers));
    }
    setup.account = parsed.account.toStdString();
    setup.password = parsed.password.toStdString();
    if (const std::optional<std::string> failed = platform::install_service(setup)) {
        err(QStringLiteral("arvesto-sync: %1\n").arg(QString::fromStdString(*failed)));
        return 1;
    }
    out(QStringLiteral("service %1 installed; it starts with the system and keeps its settings "
                       "and logs in %2.\n"
                       "Set them with APPDATA=%3 and `arvesto-sync config`, then start it: "
                       "sc start %1\n")
            .arg(QLatin1String(platform::SERVICE_NAME), AppPaths::under(parsed.appdata).appdata_dir,
                 parsed.appdata));
    return 0;
}

int uninstall(const QStringList& args) {
    if (!args.isEmpty())
        return usage_error(unknown_argument(QStringLiteral("service uninstall"), args[0]));
    if (const std::optional<std::string> failed = platform::uninstall_service()) {
        err(QStringLiteral("arvesto-sync: %1\n").arg(QString::fromStdString(*failed)));
        return 1;
    }
    out(QStringLiteral("service %1 stopped and removed; its settings and logs stay\n")
            .arg(QLatin1String(platform::SERVICE_NAME)));
    return 0;
}

// What the service works with, kept until the process stops serving: a stop from the
// manager may come while the body returns.
struct ServedCycles {
    std::optional<Session> session;
    std::unique_ptr<SyncReport> report;
    std::unique_ptr<CycleLoop> loop;
};

// The cycles of `run` until the manager asks the service to stop or the system shuts down.
// A stop asked for is a clean end, whatever the last cycle met: the manager restarts a service
// that ends in error.
int serve_cycles(const ServiceArguments& arguments, ServedCycles& served,
                 platform::ServiceControl& control) {
    served.session = open_session(AppPaths::under(arguments.appdata));
    if (!served.session) return 1;
    served.report = std::make_unique<SyncReport>(false, SyncReport::Lines::none);
    served.loop = std::make_unique<CycleLoop>(*served.session, *served.report, arguments.workers);
    CycleLoop& loop = *served.loop;
    control.report_running([&loop] { loop.stop(); });
    loop.run();
    return 0;
}

int run_service(const QStringList& args) {
    const auto read = parse_arguments(QStringLiteral("service run"), args, false);
    if (const QString* mistake = std::get_if<QString>(&read)) return usage_error(*mistake);
    const ServiceArguments parsed = std::get<ServiceArguments>(read);
    ServedCycles served;
    const std::optional<std::string> failed =
        platform::serve_as_service([&parsed, &served](platform::ServiceControl& control) {
            return serve_cycles(parsed, served, control);
        });
    if (failed) {
        err(QStringLiteral("arvesto-sync: %1\n").arg(QString::fromStdString(*failed)));
        return 1;
    }
    return 0;
}

int service(const QStringList& args) {
    if (args.isEmpty())
        return usage_error(QStringLiteral("service needs install, uninstall or run"));
    const QStringList rest = args.mid(1);
    if (args[0] == QLatin1String("install")) return install(rest);
    if (args[0] == QLatin1String("uninstall")) return uninstall(rest);
    if (args[0] == QLatin1String("run")) return run_service(rest);
    return usage_error(
        QStringLiteral("service takes install, uninstall or run, not %1").arg(quoted(args[0])));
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
