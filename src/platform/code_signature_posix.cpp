/*
 * Leaves the judgement to a child process, osslsigncode, found through PATH, and turns its exit
 * status into the answer. The call blocks until the child ends. Failing to start it, to wait for
 * it and to verify each give a reason of their own.
 */
#include "platform/code_signature.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace arvesto::platform {
namespace {

constexpr const char* SYSTEM_CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt";

// An SSL_CERT_FILE that is set but empty counts as unset.
std::string ca_bundle() {
    const char* named = std::getenv("SSL_CERT_FILE");
    return named != nullptr && *named != '\0' ? std::string(named) : std::string(SYSTEM_CA_BUNDLE);
}

}  // namespace

bool verify_code_signature(const InstallerFile& file, std::string& reason) {
    if (file.handle() < 0) {
        reason = "the installer is not open";
        return false;
    }
    // The argument array needs writable char pointers, so each argument lives in a named string
    // that outlasts the spawn call.
    std::string tool = "osslsigncode";
    std::string command = "verify";
    std::string ca_option = "-CAfile";
    std::string bundle = ca_bundle();
    std::string in_option = "-in";
    std::string path = file.path().string();
    char* arguments[] = {tool.data(),      command.data(), ca_option.data(), bundle.data(),
                         in_option.data(), path.data(),    nullptr};

    // Its messages differ between versions: only its exit status counts, its output is dropped.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int code = ::posix_spawnp(&child, tool.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno.
    if (code != 0) {
        reason = "cannot run osslsigncode to check the signature: " +
                 std::generic_category().message(code);
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait, which is then repeated so that the child is still reaped.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            reason = "the signature check did not end normally";
            return false;
        }
    }
    // A child killed by a signal has no exit status and so counts as a failed check.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    reason = "the installer's signature is missing, invalid or not trusted";
    return false;
}

}  // namespace arvesto::platform
