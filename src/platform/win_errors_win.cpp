#include "platform/win_errors.h"

namespace arvesto::platform {

std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) return {};
    const int wide_length = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_length, result.data(), length, nullptr,
                        nullptr);
    return result;
}

// The system's text for the code on one line, without the trailing full stop.
std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    for (wchar_t& c : text) {
        if (c == L'\r' || c == L'\n') c = L' ';
    }
    while (!text.empty() && (text.back() == L' ' || text.back() == L'.')) text.pop_back();
    if (text.empty()) return "Unknown error " + std::to_string(code);
    return utf8_from_wide(text);
}

FsError error_for(DWORD code, const NativePath& path) {
    return FsError{static_cast<int>(code), system_message(code), path};
}

FsError last_error_for(const NativePath& path) {
    return error_for(GetLastError(), path);
}

}  // namespace arvesto::platform
