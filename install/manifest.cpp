#include "install/manifest.h"

#include <json/json.h>

#include "atl/text.h"
#include "install/chrome_json.h"

const wchar_t ALLOWED_ORIGINS_LIST[] =
    L"[ \"chrome-extension://ibibdgpfkbibickjongfaghnnhdncnoj/\", "
    L"\"chrome-extension://ipnedhdehhkdlkgilglgkjkncmhoicma/\", "
    L"\"chrome-extension://epalkbjanjkjffblfndhiaeedaahdepd/\" ]";

std::wstring EscapedExePath(const std::wstring& exePath) {
  std::wstring escaped = exePath;
  ReplaceAll(escaped, L"\\", L"\\\\");
  return escaped;
}

std::wstring BuildManifestText(std::wstring text, bool builtInTemplate, const std::wstring& exePath) {
  if (builtInTemplate) ReplaceAll(text, L"ALLOWED_ORIGINS", ALLOWED_ORIGINS_LIST);
  ReplaceAll(text, L"HELPER_PATH", EscapedExePath(exePath));
  return text;
}

bool IsExtensionOrigin(const std::string& origin) {
  const std::string scheme = "chrome-extension://";
  constexpr size_t ID_LENGTH = 32;
  if (origin.size() != scheme.size() + ID_LENGTH + 1) return false;
  if (origin.compare(0, scheme.size(), scheme) != 0 || origin.back() != '/') return false;
  for (size_t i = scheme.size(); i < scheme.size() + ID_LENGTH; ++i) {
    if (origin[i] < 'a' || origin[i] > 'p') return false;
  }
  return true;
}

namespace {

bool IsStringEqualTo(const Json::Value& value, const std::string& expected) {
  return value.isString() && value.asString() == expected;
}

bool HasOnlyExtensionOrigins(const Json::Value& origins) {
  if (!origins.isArray() || origins.empty()) return false;
  for (const Json::Value& origin : origins) {
    if (!origin.isString() || !IsExtensionOrigin(origin.asString())) return false;
  }
  return true;
}

}  // namespace

bool ChromeAcceptsManifest(const std::string& text, const std::string& exePath) {
  if (text.size() > MAX_MANIFEST_BYTES) return false;
  std::optional<Json::Value> parsed = ParseChromeJson(text, MAX_MANIFEST_ITEMS);
  if (!parsed || !parsed->isObject()) return false;
  const Json::Value& root = *parsed;
  const Json::Value& description = root["description"];
  const char* const INITIATED = "supports_native_initiated_connections";
  return IsStringEqualTo(root["name"], HOST_NAME) && description.isString() && !description.asString().empty() &&
         IsStringEqualTo(root["path"], exePath) && IsStringEqualTo(root["type"], "stdio") &&
         HasOnlyExtensionOrigins(root["allowed_origins"]) && (!root.isMember(INITIATED) || root[INITIATED].isBool());
}
