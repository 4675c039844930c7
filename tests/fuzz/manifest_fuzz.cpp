// The manifest: whatever the extension sends, a text that passes the check
// names the executable and reads the same again once written as strict JSON; the built-in template and an extension
// manifest with "HELPER_PATH" name any executable path Windows allows; the
// replacements never rescan what they inserted.
#include <fuzzer/FuzzedDataProvider.h>
#include <json/json.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "atl/text.h"
#include "install/chrome_json.h"
#include "install/manifest.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string ReadTemplate() {
  std::ifstream file(VANTOLO_SOURCE_DIR "/resources/manifest_template.json", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The accepted text's value written by JsonCpp (strict JSON, every
// non-ASCII character escaped) reads back as the same value.
bool RewritesAlikeNamingPath(const std::string& text, const std::string& path) {
  std::optional<Json::Value> value = ParseChromeJson(text);
  if (!value || !value->isObject() || !(*value)["path"].isString() || (*value)["path"].asString() != path) return false;
  Json::StreamWriterBuilder writer;
  std::optional<Json::Value> again = ParseChromeJson(Json::writeString(writer, *value));
  return again && *again == *value;
}

// A path Windows would accept for a file: no quote, no control character.
std::wstring WindowsPath(const std::wstring& text) {
  std::wstring path;
  for (wchar_t c : text) {
    if (c >= 0x20 && c != L'"') path += c;
  }
  return path;
}

size_t CountOccurrences(const std::wstring& text, const std::wstring& pattern) {
  size_t count = 0;
  for (size_t at = text.find(pattern); at != std::wstring::npos; at = text.find(pattern, at + pattern.size())) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string builtInTemplate = ReadTemplate();
  FuzzCheck(!builtInTemplate.empty(), "the template is readable");
  FuzzedDataProvider input(data, size);
  std::wstring exePath = WindowsPath(WidenUtf8(input.ConsumeRandomLengthString(200)));
  std::string exeUtf8 = NarrowToUtf8(exePath);
  std::string text = input.ConsumeRemainingBytesAsString();

  // The extension's manifest as it comes, and with the path put in.
  if (ChromeAcceptsManifest(text, exeUtf8)) {
    FuzzCheck(RewritesAlikeNamingPath(text, exeUtf8), "an accepted text names the executable and rewrites alike");
  }
  std::wstring built = BuildManifestText(WidenUtf8(text), false, exePath);
  std::string builtUtf8 = NarrowToUtf8(built);
  if (ChromeAcceptsManifest(builtUtf8, exeUtf8)) {
    FuzzCheck(RewritesAlikeNamingPath(builtUtf8, exeUtf8), "an accepted manifest names the executable and rewrites alike");
  }

  // The number of replacements is the number of non-overlapping occurrences.
  std::wstring wideText = WidenUtf8(text);
  std::wstring replaced = wideText;
  size_t occurrences = CountOccurrences(wideText, L"HELPER_PATH");
  std::wstring escaped = EscapedExePath(exePath);
  ReplaceAll(replaced, L"HELPER_PATH", escaped);
  FuzzCheck(replaced.size() == wideText.size() + occurrences * escaped.size() - occurrences * 11, "every occurrence replaced once");

  std::string manifest = NarrowToUtf8(BuildManifestText(WidenUtf8(builtInTemplate), true, exePath));
  FuzzCheck(ChromeAcceptsManifest(manifest, exeUtf8), "the built-in template names any executable path");
  std::string extensionManifest =
      R"({"name":"com.vantolo.helper.peruser","description":"d","path":"HELPER_PATH","type":"stdio",)"
      R"("allowed_origins":["chrome-extension://epalkbjanjkjffblfndhiaeedaahdepd/"]})";
  FuzzCheck(ChromeAcceptsManifest(NarrowToUtf8(BuildManifestText(WidenUtf8(extensionManifest), false, exePath)), exeUtf8),
            "an extension manifest with HELPER_PATH names any executable path");
  return 0;
}
