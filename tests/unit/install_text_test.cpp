// The pure parts of installation and upgrade: text replacement, paths,
// base64 decoding, the manifest and the checks on what an upgrade names.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "atl/text.h"
#include "install/base64.h"
#include "install/install_paths.h"
#include "install/installation_removal.h"
#include "install/manifest.h"
#include "install/replace_temporary.h"
#include "install/upgrade_checks.h"

namespace {

// Takes the target by value so the in-place ReplaceAll has a copy to change and return.
std::wstring Replaced(std::wstring target, const std::wstring& pattern, const std::wstring& replacement) {
  ReplaceAll(target, pattern, replacement);
  return target;
}

// Matching resumes after the inserted text, so doubling backslashes turns two into four and a
// pattern inside the replacement is never replaced again.
TEST(ReplaceAll, ReplacesEveryOccurrenceWithoutRescanningInsertedText) {
  EXPECT_EQ(Replaced(L"C:\\a\\b", L"\\", L"\\\\"), L"C:\\\\a\\\\b");
  EXPECT_EQ(Replaced(L"\\\\", L"\\", L"\\\\"), L"\\\\\\\\");
  EXPECT_EQ(Replaced(L"aaa", L"aa", L"x"), L"xa");              // non-overlapping, left to right
  EXPECT_EQ(Replaced(L"ab", L"a", L"aa"), L"aab");              // inserted text holds the pattern
  EXPECT_EQ(Replaced(L"x HELPER_PATH HELPER_PATH", L"HELPER_PATH", L"p"), L"x p p");
  EXPECT_EQ(Replaced(L"none", L"HELPER_PATH", L"p"), L"none");
  EXPECT_EQ(Replaced(L"", L"a", L"b"), L"");
  EXPECT_EQ(Replaced(L"abc", L"abc", L""), L"");
}

TEST(StripTrailingBackslash, RemovesOneBackslashAtMost) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"C:\\Users\\u\\AppData\\Local\\", L"C:\\Users\\u\\AppData\\Local"},
      {L"C:\\Users\\u\\AppData\\Local", L"C:\\Users\\u\\AppData\\Local"},
      {L"C:\\x\\\\", L"C:\\x\\"},
      {L"\\", L""},
      {L"", L""},
      {L"C:/x/", L"C:/x/"},
  };
  // Each pair is copied out, so StripTrailingBackslash changes the copy; only one backslash is
  // taken, and forward slashes are left.
  for (auto [path, expected] : cases) {
    StripTrailingBackslash(path);
    EXPECT_EQ(path, expected);
  }
}

TEST(InstallPaths, FollowTheLocalAppDataFolder) {
  // Both spellings of the folder, with and without a trailing backslash, must give the same paths;
  // the crash dump lies in the install folder derived from the local folder.
  for (const wchar_t* folder : {L"C:\\Users\\u\\AppData\\Local", L"C:\\Users\\u\\AppData\\Local\\"}) {
    std::wstring install = InstallFolderFor(folder);
    EXPECT_EQ(install, L"C:\\Users\\u\\AppData\\Local\\Vantolo");
    EXPECT_EQ(ManifestPathFor(install), L"C:\\Users\\u\\AppData\\Local\\Vantolo\\vantolo_nm_manifest.json");
    EXPECT_EQ(ExePathFor(install, L"7.7.2.1"), L"C:\\Users\\u\\AppData\\Local\\Vantolo\\7.7.2.1\\vantolohelper.exe");
    EXPECT_EQ(CrashDumpPathFor(folder), L"C:\\Users\\u\\AppData\\Local\\Vantolo\\lastcrash.dmp");
  }
  // Every backslash is doubled, as a JSON string needs.
  EXPECT_EQ(EscapedExePath(L"C:\\Users\\u\\AppData\\Local\\Vantolo\\7.7.2.1\\vantolohelper.exe"),
            L"C:\\\\Users\\\\u\\\\AppData\\\\Local\\\\Vantolo\\\\7.7.2.1\\\\vantolohelper.exe");
}

// Builds bytes from their values, for outputs that are not text.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

TEST(DecodeBase64, FollowsTheSkippingRules) {
  // Only characters of the standard alphabet count, each for 6 bits, and bits short of a whole
  // byte at the end are dropped: TQ==TWFu keeps TQTWFu, 36 bits, which gives 4 bytes and drops 4
  // bits.
  const std::pair<std::string, std::string> cases[] = {
      {"QQ==", "A"},
      {"QQ", "A"},                           // floor(6*2/8) = 1 byte
      {"Q", ""},                             // a partly filled byte is dropped
      {"TWFu", "Man"},
      {"TW\r\nFu\n", "Man"},                 // line breaks anywhere
      {" T W F u ", "Man"},
      {"TQ==TWFu", Bytes({0x4d, 0x04, 0xd6, 0x16})},  // "=" does not end the text
      {"-_TWFu-_", "Man"},                   // URL-safe characters are skipped, not decoded
      {"T{W|F}u~", "Man"},                   // bytes past the decoder's table too
      {"T\x80WF\xffu", "Man"},
      {"+/+/", Bytes({0xfb, 0xff, 0xbf})},
      {"", ""},
      {"====", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(DecodeBase64(text), expected) << text;
}

TEST(DecodeBase64, LineBrokenTextDecodesLikeUnbrokenText) {
  std::string plain;
  // 300 copies of a 22-character run of alphabet characters make 6600 characters, which decode to
  // 6600 * 6 / 8 = 4950 bytes whether or not CRLF follows every 76.
  for (int i = 0; i < 300; ++i) plain += "ABCDEFGHabcdefgh0123+/";
  std::string broken;
  for (size_t i = 0; i < plain.size(); i += 76) broken += plain.substr(i, 76) + "\r\n";
  EXPECT_EQ(DecodeBase64(broken), DecodeBase64(plain));
  EXPECT_EQ(DecodeBase64(plain).size(), plain.size() * 6 / 8);
}

std::string TemplateFile() {
  // Binary mode keeps line endings and any byte-order mark as they are in the file; a file that
  // cannot be opened reads as empty, which the tests then refuse.
  std::ifstream in(std::string(VANTOLO_SOURCE_DIR) + "/resources/manifest_template.json", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ManifestTemplate, IsLaidOutLineByLine) {
  const std::string origin = "\"chrome-extension://[a-p]{32}/\"";
  std::string text = TemplateFile();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
  std::vector<std::string> lines;
  size_t start = 0;
  // Splits at each line feed; start reaches the text's end only if the last character is a line
  // feed.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the last line ends with a line feed";
  // Seven lines: the two braces and five members, each tab-indented, in a fixed order.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "{");
  EXPECT_EQ(lines[1], std::string("\t\"name\": \"") + HOST_NAME + "\",");
  EXPECT_EQ(lines[2], "\t\"description\": \"Vantolo Helper\",");
  EXPECT_EQ(lines[3], "\t\"path\": \"HELPER_PATH\",");
  EXPECT_EQ(lines[4], "\t\"type\": \"stdio\",");
  // The origins line holds two extension origins, each of 32 letters from a to p.
  EXPECT_TRUE(std::regex_match(lines[5], std::regex("\t\"allowed_origins\": \\[ " + origin + ", " + origin + " \\]")))
      << lines[5];
  EXPECT_EQ(lines[6], "}");
  // The origins stand written out in the template, with no quoted placeholder left behind.
  EXPECT_EQ(text.find("ALLOWED_ORIGINS\""), std::string::npos);
}

TEST(ManifestTemplate, HostNameAndOriginListFitTogether) {
  std::wstring key = CHROME_REGISTRATION_KEY;
  std::string name = HOST_NAME;
  // The registration key is the fixed registry path ended by the host name, and the name is
  // lowercase dotted words ending in .peruser.
  EXPECT_EQ(key, L"SOFTWARE\\Google\\Chrome\\NativeMessagingHosts\\" + std::wstring(name.begin(), name.end()));
  EXPECT_TRUE(std::regex_match(name, std::regex("[a-z]+(\\.[a-z_]+)*\\.peruser")));

  std::wstring list = ALLOWED_ORIGINS_LIST;
  // Three quoted origins of 54 characters each (19 for the scheme, 32 letters, a slash and two
  // quotes) plus the brackets, spaces and commas make 170.
  EXPECT_EQ(list.size(), 170u);
  // A third origin, then the template's second and first.
  std::string text = TemplateFile();
  std::smatch origins;
  // Captures the template's two origins in order.
  ASSERT_TRUE(std::regex_search(text, origins, std::regex("\\[ (\"[^\"]+\"), (\"[^\"]+\") \\]")));
  std::string narrowList(list.begin(), list.end());
  std::smatch listed;
  ASSERT_TRUE(std::regex_match(narrowList, listed, std::regex("\\[ (\"chrome-extension://[a-p]{32}/\"), "
                                                              "(\"[^\"]+\"), (\"[^\"]+\") \\]")));
  // The list holds a new origin, then the template's second, then its first.
  EXPECT_EQ(listed[2].str(), origins[2].str());
  EXPECT_EQ(listed[3].str(), origins[1].str());
  EXPECT_NE(listed[1].str(), origins[1].str());
  EXPECT_NE(listed[1].str(), origins[2].str());
}

// The same path wide and in UTF-8; it is ASCII, so both spellings match character for character.
const std::wstring EXE = L"C:\\Users\\u\\AppData\\Local\\Vantolo\\7.8.0.0\\vantolohelper.exe";
const std::string EXE_UTF8 = "C:\\Users\\u\\AppData\\Local\\Vantolo\\7.8.0.0\\vantolohelper.exe";

// Cuts each wide character to a byte, correct only for ASCII text such as the paths here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(BuildManifestText, TemplateGetsThePathAndOnlyTemplatesGetTheOriginList) {
  // With the template flag, the path placeholder gets the escaped path and the origins placeholder
  // the three-origin list.
  std::wstring fromTemplate = BuildManifestText(L"{\"path\": \"HELPER_PATH\", \"o\": ALLOWED_ORIGINS}", true, EXE);
  Json::Value parsed;
  ASSERT_TRUE(Json::Reader().parse(Narrow(fromTemplate), parsed));
  EXPECT_EQ(parsed["path"].asString(), EXE_UTF8);
  EXPECT_EQ(parsed["o"].size(), 3u);

  // Without it, only the path placeholder is replaced, each time it occurs.
  std::wstring given = BuildManifestText(L"HELPER_PATH ALLOWED_ORIGINS HELPER_PATH", false, EXE);
  std::wstring escaped = EscapedExePath(EXE);
  EXPECT_EQ(given, escaped + L" ALLOWED_ORIGINS " + escaped);
  EXPECT_EQ(BuildManifestText(L"{\"path\": \"x\"}", false, EXE), L"{\"path\": \"x\"}");

  std::wstring templateText;
  // Each byte becomes one wide character, the reverse of Narrow.
  for (char c : TemplateFile()) templateText += static_cast<wchar_t>(c);
  // The host's own template passes the check that upgrades must pass.
  EXPECT_TRUE(ChromeAcceptsManifest(Narrow(BuildManifestText(templateText, true, EXE)), EXE_UTF8));
}

TEST(ChromeAcceptsManifest, AcceptsOnlyJsonChromeReadsNamingTheExecutable) {
  // The executable path as a JSON string literal, its backslashes doubled.
  const std::string path = "\"C:\\\\Users\\\\u\\\\AppData\\\\Local\\\\Vantolo\\\\7.8.0.0\\\\vantolohelper.exe\"";
  const std::string rest = ", \"name\": \"com.vantolo.helper.peruser\", \"description\": \"d\", \"type\": \"stdio\", "
                           "\"allowed_origins\": [\"chrome-extension://epalkbjanjkjffblfndhiaeedaahdepd/\"]";
  // A manifest passes only as one JSON object, comments allowed, whose last path member equals the
  // executable; numbers and strings follow the JSON grammar strictly.
  const std::pair<std::string, bool> cases[] = {
      {"{\"path\": " + path + rest + "}", true},
      {"{\n\t\"path\": " + path + rest + "\n}\n", true},
      {"{\"path\": \"C:\\\\evil.exe\"" + rest + "}", false},
      {"{\"path\": " + path + rest + "} {}", false},                          // trailing text
      {"{\"path\": " + path + rest + ", \"path\": \"C:\\\\evil.exe\"}", false},  // the last one counts
      {"{\"path\": \"C:\\\\evil.exe\"" + rest + ", \"path\": " + path + "}", true},
      {"{\"path\": " + path + rest + ", /* c */ \"a\": 1}", true},               // comments
      {"{\"path\": " + path + rest + "} // c", true},
      {"{\"path\": " + path + rest + ", \"a\": 01}", false},                     // numbers by the grammar
      {"{\"path\": " + path + rest + ", \"a\": \"\\ud800\"}", false},             // a lone surrogate
      {"{\"path\": " + path + rest + ", \"a\": [1, -2.5e3, true, false, null]}", true},
      {"{\"path\": " + path + rest + ",}", false},                              // trailing comma
      {"[" + path + "]", false},
      {path, false},
      {"{\"path\": " + path + rest + ", \"a\": \"x\ty\"}", false},  // raw control character in a string
      {std::string("{\"path\": ") + path + rest + ", \"a\": \"x\0\"}", false},
      {"{\"path\": 5" + rest + "}", false},
      {"{'path': " + path + rest + "}", false},
      {"", false},
      {"not json", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ChromeAcceptsManifest(text, EXE_UTF8), expected) << text;
}

// What Chrome's own manifest reader refuses, one member wrong at a time: any
// of these registered would leave the extension without a host.
TEST(ChromeAcceptsManifest, RefusesEachMemberChromeWouldRefuse) {
  const std::string id = "epalkbjanjkjffblfndhiaeedaahdepd";
  // Builds a manifest from five default members; a change with an empty value removes that member,
  // any other value replaces or adds it.
  auto manifest = [&](const std::map<std::string, std::string>& changed) {
    std::map<std::string, std::string> members = {
        {"name", "\"com.vantolo.helper.peruser\""},
        {"description", "\"Vantolo Helper\""},
        {"path", "\"" + Narrow(EscapedExePath(EXE)) + "\""},
        {"type", "\"stdio\""},
        {"allowed_origins", "[\"chrome-extension://" + id + "/\"]"},
    };
    for (const auto& [name, value] : changed) {
      if (value.empty()) {
        members.erase(name);
      } else {
        members[name] = value;
      }
    }
    std::string text = "{";
    // std::map orders the members by name, and the separator is left out only while the text is
    // just the opening brace.
    for (const auto& [name, value] : members) text += (text.size() > 1 ? ", \"" : "\"") + name + "\": " + value;
    return text + "}";
  };
  // Each case changes one member of a manifest that passes, so each refusal is tied to that member
  // alone.
  const std::pair<std::map<std::string, std::string>, bool> cases[] = {
      {{}, true},
      {{{"allowed_origins", "[\"chrome-extension://" + id + "/\", \"chrome-extension://ipnedhdehhkdlkgilglgkjkncmhoicma/\"]"}}, true},
      {{{"supports_native_initiated_connections", "true"}}, true},
      {{{"name", ""}}, false},
      {{{"name", "\"com.vantolo.helper\""}}, false},
      {{{"name", "\"COM.VANTOLO.HELPER.PERUSER\""}}, false},
      {{{"name", "7"}}, false},
      {{{"description", ""}}, false},
      {{{"description", "\"\""}}, false},
      {{{"description", "5"}}, false},
      {{{"description", "[\"d\"]"}}, false},
      {{{"type", ""}}, false},
      {{{"type", "\"STDIO\""}}, false},
      {{{"type", "\"native\""}}, false},
      {{{"path", ""}}, false},
      {{{"path", "\"vantolohelper.exe\""}}, false},
      {{{"allowed_origins", ""}}, false},
      {{{"allowed_origins", "[]"}}, false},
      {{{"allowed_origins", "\"chrome-extension://" + id + "/\""}}, false},
      {{{"allowed_origins", "[\"chrome-extension://*/\"]"}}, false},
      {{{"allowed_origins", "[\"<all_urls>\"]"}}, false},
      {{{"allowed_origins", "[\"chrome-extension://x/\"]"}}, false},
      {{{"allowed_origins", "[\"chrome-extension://" + id + "\"]"}}, false},        // no slash
      {{{"allowed_origins", "[\"chrome-extension://" + id + "/*\"]"}}, false},
      {{{"allowed_origins", "[\"https://" + id + "/\"]"}}, false},
      {{{"allowed_origins", "[\"chrome-extension://epalkbjanjkjffblfndhiaeedaahdepz/\"]"}}, false},  // not a-p
      {{{"allowed_origins", "[\"chrome-extension://EPALKBJANJKJFFBLFNDHIAEEDAAHDEPD/\"]"}}, false},
      {{{"allowed_origins", "[\"chrome-extension://" + id + "/\", 5]"}}, false},
      {{{"supports_native_initiated_connections", "\"yes\""}}, false},
      {{{"supports_native_initiated_connections", "null"}}, false},  // Chrome refuses it with the feature on
      {{{"supports_native_initiated_connections", "false"}}, true},
      {{{"x", "1" + std::string(5000, '0')}}, false},                 // beyond a double's range
      {{{"x", "1" + std::string(300, '0') + "." + std::string(5000, '9')}}, true},
      {{{"x", "0." + std::string(5000, '0') + "1"}}, true},          // below it: 0
  };
  // The last three cases test numbers: a 5001-digit integer overflows a double and is refused,
  // about 1e300 with a long fraction fits, and a value below the smallest double reads as 0 and
  // passes.
  for (const auto& [changed, expected] : cases) {
    std::string text = manifest(changed);
    EXPECT_EQ(ChromeAcceptsManifest(text, EXE_UTF8), expected) << text;
  }
}

TEST(IsAcceptableVersion, AllowsOnlyFourShortDigitRuns) {
  // Four dot-separated runs of 1 to 9 ASCII digits: 123456789 passes, ten digits fail, and any
  // other character, path separators included, fails.
  const std::pair<std::string, bool> cases[] = {
      {"7.8.0.0", true},
      {"7.7.2.1", true},
      {"0.0.0.0", true},
      {"123456789.0.0.1", true},
      {"1234567890.0.0.1", false},
      {"7.8.0", false},
      {"7.8.0.0.0", false},
      {"7..0.0", false},
      {".7.8.0.0", false},
      {"7.8.0.0.", false},
      {"", false},
      {"..\\..\\evil", false},
      {"7.8.0.0\\..\\..\\x", false},
      {"7.8.0.0/../x", false},
      {"C:\\Windows", false},
      {"7.8.0.0 ", false},
      {"7.8.0.0\"", false},
      {std::string("7.8.0.0\0x", 9), false},
      {"+7.8.0.0", false},
      {"\xd9\xa1.0.0.0", false},  // a digit of another script
  };
  for (const auto& [version, expected] : cases) EXPECT_EQ(IsAcceptableVersion(version), expected) << version;
}

TEST(IsRemovableVersionFolder, HoldsExactlyTheExecutable) {
  using Listing = std::vector<std::wstring>;
  // The . and .. entries may be present or not, but beyond them the folder must list exactly the
  // executable, in its exact letter case.
  EXPECT_TRUE(IsRemovableVersionFolder(Listing{L".", L"..", L"vantolohelper.exe"}));
  EXPECT_TRUE(IsRemovableVersionFolder(Listing{L"vantolohelper.exe"}));
  EXPECT_FALSE(IsRemovableVersionFolder(Listing{L".", L".."}));
  EXPECT_FALSE(IsRemovableVersionFolder(Listing{}));
  EXPECT_FALSE(IsRemovableVersionFolder(Listing{L".", L"..", L"vantolohelper.exe", L"log.txt"}));
  EXPECT_FALSE(IsRemovableVersionFolder(Listing{L".", L"..", L"log.txt", L"vantolohelper.exe"}));
  EXPECT_FALSE(IsRemovableVersionFolder(Listing{L".", L"..", L"VantoloHelper.exe"}));
  EXPECT_FALSE(IsRemovableVersionFolder(Listing{L".", L"..", L"vantolohelper.exe.tmp"}));
}

TEST(IsReplaceTemporaryName, MatchesOnlyTheHostsOwnTemporaryNaming) {
  // Names are van, 1 to 4 hex digits and .tmp, in any letter case: five digits, a non-hex letter
  // or any extra character fails.
  for (const wchar_t* name : {L"van1.tmp", L"vanffff.tmp", L"VANA3F2.TMP", L"van0.Tmp", L"van12ab.tmp"})
    EXPECT_TRUE(IsReplaceTemporaryName(name)) << name;
  for (const wchar_t* name : {L"van.tmp", L"van12345.tmp", L"vang.tmp", L"van1.tmp.bak", L"xvan1.tmp", L"van1.tm",
                              L"tmp1.tmp", L"van 1.tmp", L"van1.txt", L"vantolohelper.exe", L"", L"van1"})
    EXPECT_FALSE(IsReplaceTemporaryName(name)) << name;
}

// The removal of the installation deletes these names and nothing else.
TEST(InstallationRemoval, TakesOnlyTheHostsOwnFiles) {
  // The install folder's manifest matches in any letter case, as do temporaries, and the crash
  // dump is taken too; the executable and version folders themselves are not.
  for (const wchar_t* name : {L"vantolo_nm_manifest.json", L"Vantolo_NM_Manifest.JSON", L"lastcrash.dmp", L"van1f.tmp"})
    EXPECT_TRUE(IsHostFileInInstallFolder(name)) << name;
  for (const wchar_t* name : {L"vantolohelper.exe", L"vantolo_nm_manifest.json.bak", L"notes.txt", L"lastcrash.dmp2",
                              L"7.7.2.1", L""})
    EXPECT_FALSE(IsHostFileInInstallFolder(name)) << name;
  // In a version folder only the executable in exact lowercase and temporary names count.
  for (const wchar_t* name : {L"vantolohelper.exe", L"VAN2.TMP"}) EXPECT_TRUE(IsHostFileInVersionFolder(name)) << name;
  // Other letter cases are left, as the removal of old versions leaves them.
  for (const wchar_t* name : {L"VantoloHelper.exe", L"vantolohelper.exe.debug", L"vantolo_nm_manifest.json",
                              L"lastcrash.dmp", L"log.txt"})
    EXPECT_FALSE(IsHostFileInVersionFolder(name)) << name;
}

}  // namespace

// What start-up reads back of the registered manifest is the most an upgrade
// may write.
TEST(ChromeAcceptsManifest, RefusesManifestsLongerThanStartUpReads) {
  // A manifest that passes every member check, the base for the length and item limits.
  const std::string members = "{\"name\": \"com.vantolo.helper.peruser\", \"description\": \"d\", \"type\": \"stdio\", "
                              "\"path\": \"" + Narrow(EscapedExePath(EXE)) + "\", "
                              "\"allowed_origins\": [\"chrome-extension://epalkbjanjkjffblfndhiaeedaahdepd/\"]}";
  // Padded with spaces to exactly MAX_MANIFEST_BYTES, which passes; one byte more is refused.
  std::string longest = members + std::string(MAX_MANIFEST_BYTES - members.size(), ' ');
  EXPECT_TRUE(ChromeAcceptsManifest(longest, EXE_UTF8));
  EXPECT_FALSE(ChromeAcceptsManifest(longest + " ", EXE_UTF8));
  // Nor more values than a tree of a few times the text: 12 items are the members.
  auto withZeros = [&](size_t zeros) {
    // Builds a list of the given number of zeros, 0,0,...,0, and adds it as member x before the
    // closing brace.
    std::string list = "0";
    for (size_t i = 1; i < zeros; ++i) list += ",0";
    return members.substr(0, members.size() - 1) + ", \"x\": [" + list + "]}";
  };
  // MAX_MANIFEST_ITEMS - 14 zeros pass and one more fails, so the limit falls on the exact item.
  EXPECT_TRUE(ChromeAcceptsManifest(withZeros(MAX_MANIFEST_ITEMS - 14), EXE_UTF8));
  EXPECT_FALSE(ChromeAcceptsManifest(withZeros(MAX_MANIFEST_ITEMS - 13), EXE_UTF8));
}
