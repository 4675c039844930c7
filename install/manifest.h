#pragma once
#include <cstddef>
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

// The longest manifest the host writes or reads back: far above any real
// one, and what start-up reads of the registered one.
inline constexpr size_t MAX_MANIFEST_BYTES = 1u << 20;
// Values and member names: a real manifest holds a dozen, and its tree
// costs about a hundred bytes for each.
inline constexpr size_t MAX_MANIFEST_ITEMS = 4096;

// True when Chrome would start this host from `text` and it starts
// `exePath`: one JSON object as Chrome reads it (ParseChromeJson) whose
// "name" is HOST_NAME, "description" a non-empty string, "path" exactly
// `exePath`, "type" "stdio", "allowed_origins" a non-empty list of extension
// origins, and "supports_native_initiated_connections", if there, a boolean.
// Both are UTF-8. A manifest Chrome refuses leaves the extension without a
// host, and nothing but a reinstallation could repair that.
bool ChromeAcceptsManifest(const std::string& text, const std::string& exePath);

// "chrome-extension://" + an extension id (32 letters a to p) + "/".
bool IsExtensionOrigin(const std::string& origin);
