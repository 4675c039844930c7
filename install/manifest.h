#pragma once
#include <string>

// The native-messaging host name: the manifest's "name" and the last part of
// Chrome's registration key.
inline constexpr char HOST_NAME[] = "com.vantolo.helper.peruser";
inline constexpr wchar_t CHROME_REGISTRATION_KEY[] =
    L"SOFTWARE\\Google\\Chrome\\NativeMessagingHosts\\com.vantolo.helper.peruser";

// Stands for "ALLOWED_ORIGINS" in a template: three extension origins.
extern const wchar_t ALLOWED_ORIGINS_LIST[];

// `exePath` as the body of a JSON string: every backslash doubled.
std::wstring EscapedExePath(const std::wstring& exePath);

// The manifest from a template or from the extension's text: "HELPER_PATH"
// becomes the escaped executable path; "ALLOWED_ORIGINS" is replaced only in
// the built-in template.
std::wstring BuildManifestText(std::wstring text, bool builtInTemplate, const std::wstring& exePath);

// True when `text` is one strict JSON object (no comments, no trailing text,
// no duplicate member names, no raw control characters inside strings)
// whose "path" is exactly `exePath`. Both are UTF-8.
bool ManifestNamesExecutable(const std::string& text, const std::string& exePath);
