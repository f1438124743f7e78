#include "platform/system_service.h"

#include <windows.h>

#include <ntsecapi.h>

#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace arvesto::platform {
namespace {

const wchar_t SERVICE_NAME_W[] = L"ArvestoSync";
const wchar_t DISPLAY_NAME[] = L"Arvesto - sincronizare";
const wchar_t DESCRIPTION[] =
    L"Copiază declarațiile ANAF, eFacturile, documentele SPV și eTransport în folderele "
    L"clienților, la intervalul de sincronizare.";
const wchar_t DEFAULT_ACCOUNT[] = L"NT AUTHORITY\\NetworkService";

// The manager gives up on a start that reports nothing for this long.
constexpr DWORD START_WAIT_HINT_MS = 30000;
// A stop finishes the company under way; each step reported extends the wait by this much.
constexpr DWORD STOP_WAIT_HINT_MS = 10000;
// How long an uninstall waits for a running service to end before giving up.
constexpr auto UNINSTALL_STOP_WAIT = std::chrono::minutes(10);
// After a failure the manager starts the service again after a minute, then after five.
constexpr DWORD RESTART_DELAY_MS = 60000;
constexpr DWORD LATER_RESTART_DELAY_MS = 300000;
constexpr DWORD FAILURE_COUNT_RESET_S = 24 * 60 * 60;

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int wide_length = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(wide_length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), wide_length);
    return result;
}

std::string failure(const std::string& what, DWORD code) {
    std::string text = std::system_category().message(static_cast<int>(code));
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return what + ": " + text + " (" + std::to_string(code) + ")";
}

std::string last_failure(const std::string& what) {
    return failure(what, GetLastError());
}

// Installing and removing a service takes an administrator.
std::string manager_failure() {
    const DWORD code = GetLastError();
    std::string text = failure("cannot open the Service Control Manager", code);
    if (code == ERROR_ACCESS_DENIED) text += "; run the command as an administrator";
    return text;
}

// One argument as CommandLineToArgvW reads it back: quoted when it holds a blank or a quote
// or is empty, with the backslashes before a quote doubled.
std::wstring quoted_argument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

// The service's command line. The program's path is always quoted: unquoted, a path with a
// blank lets the manager start "C:\Program.exe" instead.
std::wstring command_line(const ServiceInstall& install) {
    std::wstring line = L"\"" + install.program.native() + L"\"";
    for (const std::string& argument : install.arguments)
        line += L" " + quoted_argument(wide(argument));
    return line;
}

class ServiceHandle {
public:
    explicit ServiceHandle(SC_HANDLE opened) : handle(opened) {}
    ~ServiceHandle() {
        if (handle != nullptr) CloseServiceHandle(handle);
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;

    explicit operator bool() const { return handle != nullptr; }
    SC_HANDLE get() const { return handle; }

private:
    SC_HANDLE handle;
};

// A user account can run a service only with the right to log on as one, which the manager
// does not give by itself: without it the start fails with a log-on error.
std::optional<std::string> grant_service_logon(const std::wstring& account) {
    DWORD sid_size = 0;
    DWORD domain_size = 0;
    SID_NAME_USE use{};
    LookupAccountNameW(nullptr, account.c_str(), nullptr, &sid_size, nullptr, &domain_size, &use);
    std::vector<BYTE> sid(sid_size);
    std::wstring domain(domain_size, L'\0');
    if (sid_size == 0 || !LookupAccountNameW(nullptr, account.c_str(), sid.data(), &sid_size,
                                             domain.data(), &domain_size, &use)) {
        return last_failure("unknown account");
    }
    LSA_OBJECT_ATTRIBUTES attributes{};
    LSA_HANDLE policy = nullptr;
    NTSTATUS status =
        LsaOpenPolicy(nullptr, &attributes, POLICY_LOOKUP_NAMES | POLICY_CREATE_ACCOUNT, &policy);
    if (status != 0)
        return failure("cannot open the local security policy", LsaNtStatusToWinError(status));
    wchar_t right_name[] = L"SeServiceLogonRight";
    LSA_UNICODE_STRING right{};
    right.Buffer = right_name;
    right.Length = static_cast<USHORT>(wcslen(right_name) * sizeof(wchar_t));
    right.MaximumLength = right.Length;
    status = LsaAddAccountRights(policy, sid.data(), &right, 1);
    LsaClose(policy);
    if (status != 0)
        return failure("cannot give the account the right to log on as a service",
                       LsaNtStatusToWinError(status));
    return std::nullopt;
}

// What the manager shows of the service and how it restarts it after a failure: also after
// a stop with an error code, such as a data folder that cannot be created.
std::optional<std::string> configure(SC_HANDLE service) {
    SERVICE_DESCRIPTIONW description{};
    std::wstring description_text = DESCRIPTION;
    description.lpDescription = description_text.data();
    if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &description))
        return last_failure("cannot describe the service");
    SC_ACTION actions[] = {
        {SC_ACTION_RESTART, RESTART_DELAY_MS},
        {SC_ACTION_RESTART, LATER_RESTART_DELAY_MS},
        {SC_ACTION_RESTART, LATER_RESTART_DELAY_MS},
    };
    SERVICE_FAILURE_ACTIONSW on_failure{};
    on_failure.dwResetPeriod = FAILURE_COUNT_RESET_S;
    on_failure.cActions = static_cast<DWORD>(std::size(actions));
    on_failure.lpsaActions = actions;
    if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &on_failure))
        return last_failure("cannot set the service's restart after a failure");
    // A manager that knows no such setting (Wine's) restarts the service after crashes only.
    SERVICE_FAILURE_ACTIONS_FLAG on_error_exit{};
    on_error_exit.fFailureActionsOnNonCrashFailures = TRUE;
    if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &on_error_exit) &&
        GetLastError() != ERROR_INVALID_LEVEL) {
        return last_failure("cannot set the service's restart after an error");
    }
    return std::nullopt;
}

// The one service this process serves, reached from the manager's callbacks.
class Service final : public ServiceControl {
public:
    explicit Service(const std::function<int(ServiceControl&)>& service_body)
        : body(service_body) {}

    void main() {
        status_handle = RegisterServiceCtrlHandlerExW(SERVICE_NAME_W, on_control, this);
        if (status_handle == nullptr) return;
        set_state(SERVICE_START_PENDING, START_WAIT_HINT_MS);
        const int code = body(*this);
        std::thread ticker;
        {
            std::lock_guard lock(guard);
            stopped = true;
            ticker = std::move(stop_ticker);
        }
        stop_changed.notify_all();
        if (ticker.joinable()) ticker.join();
        std::lock_guard lock(guard);
        status.dwCurrentState = SERVICE_STOPPED;
        status.dwControlsAccepted = 0;
        status.dwWin32ExitCode = code == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
        status.dwServiceSpecificExitCode = static_cast<DWORD>(code);
        status.dwCheckPoint = 0;
        status.dwWaitHint = 0;
        SetServiceStatus(status_handle, &status);
    }

    void report_running(std::function<void()> stop) override {
        {
            std::lock_guard lock(guard);
            on_stop = std::move(stop);
        }
        set_state(SERVICE_RUNNING, 0);
    }

private:
    static DWORD WINAPI on_control(DWORD control, DWORD, void*, void* context) {
        Service& service = *static_cast<Service*>(context);
        switch (control) {
            case SERVICE_CONTROL_STOP:
            case SERVICE_CONTROL_SHUTDOWN:
            case SERVICE_CONTROL_PRESHUTDOWN:
                service.ask_to_stop();
                return NO_ERROR;
            case SERVICE_CONTROL_INTERROGATE:
                return NO_ERROR;
            default:
                return ERROR_CALL_NOT_IMPLEMENTED;
        }
    }

    // On the manager's thread, which must answer at once: the body is asked to stop, and a
    // ticker tells the manager every second that the stop goes on until the body returns.
    void ask_to_stop() {
        std::function<void()> stop;
        {
            std::lock_guard lock(guard);
            if (stop_asked || stopped || !on_stop) return;
            stop_asked = true;
            stop = on_stop;
            set_state_locked(SERVICE_STOP_PENDING, STOP_WAIT_HINT_MS);
            try {
                stop_ticker = std::thread([this] { tell_stop_goes_on(); });
            } catch (const std::system_error&) {
                // Without the ticker the manager waits one hint's time, which may suffice.
            }
        }
        stop();
    }

    void tell_stop_goes_on() {
        std::unique_lock lock(guard);
        while (!stop_changed.wait_for(lock, std::chrono::seconds(1), [this] { return stopped; })) {
            ++status.dwCheckPoint;
            SetServiceStatus(status_handle, &status);
        }
    }

    void set_state(DWORD state, DWORD wait_hint) {
        std::lock_guard lock(guard);
        set_state_locked(state, wait_hint);
    }

    void set_state_locked(DWORD state, DWORD wait_hint) {
        // Once a stop is under way, a late "running" must not undo it.
        if (stop_asked && state == SERVICE_RUNNING) return;
        status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        status.dwCurrentState = state;
        // A shutdown announced early (pre-shutdown) leaves the company under way the time
        // to finish; the plain shutdown notice gives only seconds.
        status.dwControlsAccepted =
            state == SERVICE_RUNNING
                ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PRESHUTDOWN
                : 0;
        status.dwWin32ExitCode = NO_ERROR;
        status.dwCheckPoint = wait_hint == 0 ? 0 : 1;
        status.dwWaitHint = wait_hint;
        SetServiceStatus(status_handle, &status);
    }

    const std::function<int(ServiceControl&)>& body;
    SERVICE_STATUS_HANDLE status_handle = nullptr;
    std::mutex guard;
    std::condition_variable stop_changed;
    SERVICE_STATUS status{};        // guarded by guard
    std::function<void()> on_stop;  // guarded by guard
    bool stop_asked = false;        // guarded by guard
    bool stopped = false;           // guarded by guard
    std::thread stop_ticker;        // guarded by guard; joined by the service's thread
};

// The manager calls the service's entry without a context: this is the one being served.
Service* served = nullptr;

void WINAPI service_main(DWORD, LPWSTR*) {
    served->main();
}

}  // namespace

std::optional<std::string> install_service(const ServiceInstall& install) {
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) return manager_failure();
    const std::wstring account = install.account.empty() ? DEFAULT_ACCOUNT : wide(install.account);
    if (!install.account.empty()) {
        if (std::optional<std::string> refused = grant_service_logon(account)) return refused;
    }
    const std::wstring password = wide(install.password);
    const std::wstring command = command_line(install);
    const ServiceHandle service(CreateServiceW(
        manager.get(), SERVICE_NAME_W, DISPLAY_NAME, SERVICE_CHANGE_CONFIG | DELETE,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(),
        nullptr, nullptr, nullptr, account.c_str(), password.empty() ? nullptr : password.c_str()));
    if (!service) {
        const DWORD code = GetLastError();
        if (code == ERROR_SERVICE_EXISTS)
            return std::string("the service ") + SERVICE_NAME +
                   " is installed already; `arvesto-sync service uninstall` removes it";
        return failure("cannot create the service", code);
    }
    if (std::optional<std::string> unconfigured = configure(service.get())) {
        DeleteService(service.get());
        return unconfigured;
    }
    return std::nullopt;
}

std::optional<std::string> uninstall_service() {
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return manager_failure();
    const ServiceHandle service(
        OpenServiceW(manager.get(), SERVICE_NAME_W, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!service) {
        const DWORD code = GetLastError();
        if (code == ERROR_SERVICE_DOES_NOT_EXIST)
            return std::string("no service ") + SERVICE_NAME + " is installed";
        return failure("cannot open the service", code);
    }
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service.get(), &status))
        return last_failure("cannot ask the service's state");
    if (status.dwCurrentState != SERVICE_STOPPED && status.dwCurrentState != SERVICE_STOP_PENDING &&
        !ControlService(service.get(), SERVICE_CONTROL_STOP, &status) &&
        GetLastError() != ERROR_SERVICE_NOT_ACTIVE) {
        return last_failure("cannot stop the service");
    }
    const auto give_up = std::chrono::steady_clock::now() + UNINSTALL_STOP_WAIT;
    while (QueryServiceStatus(service.get(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
        if (std::chrono::steady_clock::now() > give_up)
            return std::string("the service did not stop within 10 minutes; it stays installed");
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (!DeleteService(service.get())) return last_failure("cannot remove the service");
    return std::nullopt;
}

std::optional<std::string> serve_as_service(const std::function<int(ServiceControl&)>& body) {
    Service service(body);
    served = &service;
    wchar_t name[std::size(SERVICE_NAME_W)];
    wcscpy(name, SERVICE_NAME_W);
    const SERVICE_TABLE_ENTRYW table[] = {{name, service_main}, {nullptr, nullptr}};
    const bool served_here = StartServiceCtrlDispatcherW(table) != 0;
    const DWORD code = GetLastError();
    served = nullptr;
    if (served_here) return std::nullopt;
    if (code == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
        return std::string(
                   "not started by the Service Control Manager: `arvesto-sync service "
                   "install` installs the service, `sc start ") +
               SERVICE_NAME + "` starts it";
    return failure("cannot serve as a service", code);
}

}  // namespace arvesto::platform
