#include "install/manifest.h"

#include <json/json.h>

#include <memory>

#include "atl/text.h"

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

namespace {

// JsonCpp lets comments through outside strings and raw control characters
// inside them; Chrome's reader takes neither.
bool HasCharacterJsonForbids(const std::string& text) {
  static const std::string allowedOutsideStrings = " \t\r\n{}[]:,-+.0123456789eEtrufalsn";
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (static_cast<unsigned char>(c) < 0x20) return true;
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (allowedOutsideStrings.find(c) == std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool ManifestNamesExecutable(const std::string& text, const std::string& exePath) {
  if (HasCharacterJsonForbids(text)) return false;
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  Json::Value root;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return false;
  if (!root.isObject()) return false;
  const Json::Value& path = root["path"];
  return path.isString() && path.asString() == exePath;
}
