#include "platform/startup_launcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace arvesto::platform {
namespace {

std::string environment_text(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// UTF-8 without the control characters that a string value cannot hold (tab, line feed and
// carriage return have escapes).
bool fits_string_value(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t continuations = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            if ((lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r') || lead == 0x7F)
                return false;
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (at + continuations >= text.size()) return false;
        for (std::size_t i = 1; i <= continuations; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
        if ((continuations == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (continuations == 3 && (code < 0x10000 || code > 0x10FFFF))) {
            return false;
        }
        at += continuations + 1;
    }
    return true;
}

// One argument of an Exec line, quoted as the Desktop Entry rules ask: inside double quotes
// '"', '`', '$' and '\' take a backslash, and "%" is written "%%" (a lone "%" starts a field
// code).
std::string exec_argument(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    return quoted + '"';
}

// The escapes of a string value, applied to the Exec line after its quoting: a backslash is
// written twice, and the control characters a line cannot hold take their escapes.
std::string string_value(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::filesystem::path startup_folder() {
    // The base directory rules ignore an empty or relative XDG_CONFIG_HOME.
    const std::string config_home = environment_text("XDG_CONFIG_HOME");
    if (!config_home.empty() && config_home.front() == '/')
        return std::filesystem::path(config_home) / "autostart";
    const std::string home = environment_text("HOME");
    if (!home.empty() && home.front() == '/')
        return std::filesystem::path(home) / ".config" / "autostart";
    return {};
}

std::filesystem::path launcher_name() {
    return "arvesto.desktop";
}

std::optional<std::string> launcher_bytes(const std::filesystem::path& program,
                                          std::int64_t delay_seconds) {
    const std::string& path = program.native();
    // A desktop entry is UTF-8 text without control characters.
    if (!fits_string_value(path)) return std::nullopt;
    // The program's path reaches the shell as "$0", never as part of its script. A failing
    // sleep (a negative delay) still starts the program, as on Windows.
    const std::string script = "sleep " + std::to_string(delay_seconds) + "; exec \"$0\"";
    const std::string exec = "sh -c " + exec_argument(script) + " " + exec_argument(path);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Arvesto\n"
           "Exec=" +
           string_value(exec) +
           "\n"
           "Terminal=false\n";
}

std::filesystem::path running_executable() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return path;
}

bool replace_file(const std::filesystem::path& target, std::string_view bytes) {
    // The autostart folder reads only names ending in ".desktop", so a temporary left by a
    // crash starts nothing.
    const std::string temporary = target.native() + ".tmp";
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool complete = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            complete = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    complete = complete && ::fsync(fd) == 0;
    complete = ::close(fd) == 0 && complete;
    if (complete && std::rename(temporary.c_str(), target.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

bool remove_file(const std::filesystem::path& target) {
    return ::unlink(target.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR;
}

}  // namespace arvesto::platform
