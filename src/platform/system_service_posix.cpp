#include "platform/system_service.h"

namespace arvesto::platform {
namespace {

std::string not_here() {
    return "system services are a Windows matter; here the init system runs `arvesto-sync run` "
           "(on Linux, under its systemd unit)";
}

}  // namespace

std::optional<std::string> install_service(const ServiceInstall&) {
    return not_here();
}

std::optional<std::string> uninstall_service() {
    return not_here();
}

std::optional<std::string> serve_as_service(const std::function<int(ServiceControl&)>&) {
    return not_here();
}

}  // namespace arvesto::platform
