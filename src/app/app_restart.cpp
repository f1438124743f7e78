#include "app/app_restart.h"

#include "platform/launch_arguments.h"

#include <QCoreApplication>
#include <QProcess>

namespace arvesto {

void restart_application() {
    // Ending without a new run would leave the office with no program at all.
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                 platform::launch_arguments()))
        return;
    QCoreApplication::exit(0);
}

}  // namespace arvesto
