#include "platform/code_signature.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace arvesto::platform {
namespace {

// The checker's own output is small; a flood beyond this is not read.
constexpr std::size_t MAX_OUTPUT = 256 * 1024;
// Where the checker finds the installer: the descriptor we hold, never a path someone could
// swap.
constexpr int CHECKED_FD = 3;

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool starts_with(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// The line of osslsigncode's output that says why a check failed, in its own words.
std::string failure_text(std::string_view output) {
    const std::vector<std::string_view> lines = lines_of(output);
    for (const std::string_view line : lines) {
        if (line == "No signature found") return std::string(line);
    }
    for (const std::string_view line : lines) {
        if (starts_with(line, "Error: ")) return std::string(line.substr(7));
    }
    for (const std::string_view line : lines) {
        if (line.find("MISMATCH") != std::string_view::npos) return std::string(line);
    }
    // OpenSSL's error lines: "...:error:CODE:LIBRARY:FUNCTION:REASON:FILE:LINE:".
    for (const std::string_view line : lines) {
        const std::size_t at = line.find(":error:");
        if (at == std::string_view::npos) continue;
        std::string_view rest = line.substr(at + 7);
        for (int field = 0; field < 3 && !rest.empty(); ++field)
            rest.remove_prefix(std::min(rest.size(), rest.find(':') + 1));
        return std::string(rest.substr(0, rest.find(':')));
    }
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (!line->empty()) return std::string(*line);
    }
    return "no output";
}

// The subject of each signature's signer (the leaf), as osslsigncode lists them.
std::vector<std::string> signer_subjects(std::string_view output) {
    std::vector<std::string> subjects;
    bool in_signer = false;
    for (const std::string_view line : lines_of(output)) {
        if (line == "Signer's certificate:") {
            in_signer = true;
        } else if (in_signer && starts_with(line, "Subject: ")) {
            subjects.emplace_back(line.substr(9));
            in_signer = false;
        }
    }
    return subjects;
}

// Runs the checker on the held descriptor, with an environment of our own (no OPENSSL_CONF,
// no SSL_CERT_FILE), and collects what it prints.
bool run_checker(int fd, const std::string& roots, std::string& output, int& status,
                 std::string& reason) {
    std::string tool = ARVESTO_OSSLSIGNCODE;
    std::string command = "verify";
    std::string ca_option = "-CAfile";
    std::string ca = roots;
    std::string tsa_option = "-TSA-CAfile";
    std::string tsa = roots;
    std::string in_option = "-in";
    std::string path = "/dev/fd/" + std::to_string(CHECKED_FD);
    char* arguments[] = {tool.data(),      command.data(),    ca_option.data(),
                         ca.data(),        tsa_option.data(), tsa.data(),
                         in_option.data(), path.data(),       nullptr};
    std::string locale = "LC_ALL=C";
    char* environment[] = {locale.data(), nullptr};

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        reason = "cannot run the signature check: " + std::generic_category().message(errno);
        return false;
    }
    // A copy above the child's low numbers, so that placing it at CHECKED_FD is a real dup2
    // that clears close-on-exec.
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, held, CHECKED_FD);
    pid_t child = 0;
    const int code =
        held < 0 ? errno
                 : ::posix_spawn(&child, tool.c_str(), &actions, nullptr, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    if (held >= 0) ::close(held);
    ::close(pipe_fds[1]);
    if (code != 0) {
        ::close(pipe_fds[0]);
        reason = "cannot run " + tool +
                 " to check the signature: " + std::generic_category().message(code);
        return false;
    }
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(pipe_fds[0], block, sizeof(block));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (output.size() < MAX_OUTPUT) output.append(block, static_cast<std::size_t>(got));
    }
    ::close(pipe_fds[0]);
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            reason = "the signature check did not end normally";
            return false;
        }
    }
    return true;
}

}  // namespace

std::string SignaturePolicy::system_roots_file() {
    return "/etc/ssl/certs/ca-certificates.crt";
}

bool verify_code_signature(const InstallerFile& file, const SignaturePolicy& policy,
                           std::string& reason) {
    if (file.handle() < 0) {
        reason = "the installer is not open";
        return false;
    }
    std::string output;
    int status = 0;
    if (!run_checker(static_cast<int>(file.handle()), policy.roots_file, output, status, reason))
        return false;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        reason = "the installer's signature does not verify: " + failure_text(output);
        return false;
    }
    const std::vector<std::string> subjects = signer_subjects(output);
    if (subjects.empty()) {
        reason = "the installer's signature names no signer";
        return false;
    }
    for (const std::string& subject : subjects) {
        if (subject != policy.signer) {
            reason = "the installer is signed by another publisher (" + subject + "), not by " +
                     policy.signer;
            return false;
        }
    }
    return true;
}

}  // namespace arvesto::platform
