#pragma once

// arvesto-sync as a system service, running whether or not anyone is logged on.
//
// Windows: the Service Control Manager holds the service SERVICE_NAME, starts it at boot under
// the account chosen at install, and asks it to stop or tells it of a shutdown. POSIX: the
// init system supervises `arvesto-sync run` itself (a systemd unit on Linux), so every call
// answers that services are not made here.
//
// Texts are UTF-8. No function throws.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace arvesto::platform {

inline constexpr char SERVICE_NAME[] = "ArvestoSync";

struct ServiceInstall {
    std::filesystem::path program;       // the executable the service starts
    std::vector<std::string> arguments;  // its arguments, after the program's own name
    std::string account;                 // empty: the built-in network service account
    std::string password;                // empty for a built-in account
};

// Installs the service to start at boot. Nullopt when installed, else the failure in one line.
std::optional<std::string> install_service(const ServiceInstall& install);
// Stops the service when it runs, waiting for it to end, and removes it. Nullopt when removed,
// else the failure in one line.
std::optional<std::string> uninstall_service();

// What the service's body tells the manager.
class ServiceControl {
public:
    // Up and working: from now on the manager may ask the service to stop, or tell it of a
    // shutdown; then `on_stop` is called once, on another thread, and the body is to return
    // soon. Until it has, the manager is told that the stop is under way. The call may come
    // as the body returns: what `on_stop` reaches must last until serve_as_service returns.
    virtual void report_running(std::function<void()> on_stop) = 0;

protected:
    ~ServiceControl() = default;
};

// Serves the calling process as the service: calls `body` on the service's thread and gives
// the manager its result as the service's exit code (0: a clean stop). Returns nullopt once
// the service has stopped, else, without calling `body`, why the process cannot serve (it
// was not started by the manager).
std::optional<std::string> serve_as_service(const std::function<int(ServiceControl&)>& body);

}  // namespace arvesto::platform
