#include "host/win32/win32_host.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>

namespace velta::win32 {
namespace {

// The longest command line Windows accepts, so no argument can be longer.
constexpr std::size_t kMaxArgumentUnits = 32767;

std::string utf8FromUtf16(const wchar_t* text) {
    std::size_t length = wcsnlen(text, kMaxArgumentUnits);
    // A cut at the cap must not leave half a surrogate pair behind, which would not convert.
    if (length == kMaxArgumentUnits && IS_HIGH_SURROGATE(text[length - 1])) {
        --length;
    }
    if (length == 0) {
        return {};
    }
    const int units = static_cast<int>(length);
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, utf8.data(), size, nullptr,
                            nullptr) != size) {
        return {};
    }
    return utf8;
}

} // namespace

std::vector<std::string> commandLineArgumentsUtf8() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (split == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(utf8FromUtf16(split[i]));
    }
    LocalFree(split);
    return arguments;
}

} // namespace velta::win32
