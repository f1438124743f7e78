#include "sync/guarded.h"

#include <exception>

namespace arvesto {

std::optional<Failure> guarded(const std::function<std::optional<Failure>()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return unexpected_failure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return unexpected_failure(QStringLiteral("unknown exception"));
    }
}

void run_guarded(RunOutput& out, const QString& run_name, const QString& prefix,
                 const RunBody& body) {
    RunSite site;
    site.run = run_name;
    const std::optional<Failure> failure = guarded([&] { return body(site); });
    if (failure) {
        out.log_lines(prefix + failure_report(site, *failure));
        out.report(ModuleState::Error, failure->description);
    }
}

}  // namespace arvesto
