// kit_state keeps the test kit from harming the machine it runs on.
//   kit_state save KIT-FOLDER  saves every key, value and folder the tests
//                              may write, then marks the saved state whole
//   kit_state restore          puts a marked saved state back, then deletes it
//   kit_state admin            exit code 0 when this process has an
//                              administrator's rights
//   kit_state where            prints the folder of the saved state
// The saved state lives in one place per user, not beside the kit, so that
// a kit unpacked anywhere else finds and restores it. The marker is written
// last and deleted first: a save cut short leaves no marker (and nothing
// changed yet), a restore cut short leaves it, and the next start restores
// again. A marked state is never saved over.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "atl/handle.h"
#include "folder_entry_win.h"
#include "registry_entry_win.h"
#include "saved_state.h"
#include "whole_file_win.h"

namespace {

constexpr wchar_t WEBBROWSER_CLASS[] = L"Software\\Classes\\CLSID\\{8856F961-340A-11D0-A96B-00C04FD705A2}";

void Print(const std::wstring& text) {
  const std::wstring line = L"kit_state: " + text + L"\n";
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                          nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), bytes, nullptr,
                        nullptr);
  std::fputs(utf8.c_str(), stdout);
  std::fflush(stdout);
}

// For the layer that proves the kit under Wine: KIT_STATE_STOP_AFTER=save:N
// or restore:N ends this process abruptly after N entries of that step, as a
// closed window or a power cut would.
void StopHereIfAsked(const char* step, size_t done) {
  const char* asked = std::getenv("KIT_STATE_STOP_AFTER");
  if (!asked) return;
  const std::string text = asked;
  const std::string prefix = std::string(step) + ":";
  if (text.compare(0, prefix.size(), prefix) == 0 && std::strtoul(text.c_str() + prefix.size(), nullptr, 10) == done)
    ::TerminateProcess(::GetCurrentProcess(), 99);
}

std::wstring KnownFolder(int csidl) {
  wchar_t path[MAX_PATH];
  if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return L"";
  return path;
}

// The profile's own path (kept in the machine's profile list): the tests
// redirect the local application data folder, never this.
std::wstring SavedStateFolder() {
  const std::wstring profile = KnownFolder(CSIDL_PROFILE);
  return profile.empty() ? L"" : profile + L"\\AppData\\Local\\VantoloTestKit";
}

// The registry view the tests of this kit's width see.
int OwnView() {
  if (sizeof(void*) == 8) return 64;
  BOOL wow64 = FALSE;
  using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, BOOL*);
  const auto isWow64 = reinterpret_cast<IsWow64ProcessFunction>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
  return isWow64 && isWow64(::GetCurrentProcess(), &wow64) && wow64 ? 32 : 0;
}

SavedEntry Registry(EntryKind kind, const wchar_t* root, const std::wstring& path, const wchar_t* valueName = L"") {
  SavedEntry entry;
  entry.kind = kind;
  entry.root = root;
  entry.view = OwnView();
  entry.path = path;
  entry.valueName = valueName;
  return entry;
}

// Everything the kit's programs may write outside the kit's folder.
std::vector<SavedEntry> EntriesToSave(const std::wstring& localAppData) {
  std::vector<SavedEntry> entries = {
      Registry(EntryKind::Tree, L"HKCU", L"Software\\Vantolo"),
      Registry(EntryKind::Tree, L"HKCU", L"Software\\Policies\\Vantolo"),
      Registry(EntryKind::Tree, L"HKLM", L"SOFTWARE\\Policies\\Vantolo"),
      Registry(EntryKind::Tree, L"HKCU", L"Software\\Google\\Chrome\\NativeMessagingHosts\\com.vantolo.helper.peruser"),
      Registry(EntryKind::Tree, L"HKCU", L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl"),
      Registry(EntryKind::Tree, L"HKCU", WEBBROWSER_CLASS),
      Registry(EntryKind::Tree, L"HKLM", WEBBROWSER_CLASS),
      Registry(EntryKind::Tree, L"HKCU", L"Software\\Wine\\WineDbg"),
      Registry(EntryKind::Value, L"HKCU", L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
               L"Local AppData"),
      Registry(EntryKind::Value, L"HKLM", L"Software\\Microsoft\\Internet Explorer", L"svcVersion"),
      Registry(EntryKind::Value, L"HKLM", L"Software\\Microsoft\\Internet Explorer", L"Version"),
  };
  SavedEntry installation;
  installation.kind = EntryKind::Folder;
  installation.path = localAppData + L"\\Vantolo";
  entries.push_back(installation);
  return entries;
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Wide(const std::string& utf8) {
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), units);
  return text;
}

std::string Utf8(const std::wstring& text) {
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr,
                        nullptr);
  return utf8;
}

struct Place {
  std::wstring folder, copies, state, marker;
  explicit Place(const std::wstring& root)
      : folder(root), copies(root + L"\\copies"), state(root + L"\\state.txt"), marker(root + L"\\saved") {}
};

bool CreateFolders(const std::wstring& path) {
  const int status = ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  return status == ERROR_SUCCESS || status == ERROR_ALREADY_EXISTS || status == ERROR_FILE_EXISTS;
}

int Save(const Place& place, const std::wstring& kitFolder) {
  std::string marker;
  if (ReadWholeFile(place.marker, marker)) {
    Print(L"a state saved earlier (" + Wide(marker) + L") is not yet restored; it is not saved over. Run "
          L"run-tests.cmd --restore first.");
    return 1;
  }
  std::wstring error;
  // A save cut short: nothing had been changed after it, so it is only left over.
  if (!RemoveFolder(place.folder, error) || !CreateFolders(place.copies)) {
    Print(L"cannot prepare " + place.folder + L": " + error);
    return 1;
  }
  const std::wstring localAppData = KnownFolder(CSIDL_LOCAL_APPDATA);
  if (localAppData.empty()) {
    Print(L"cannot find the local application data folder");
    return 1;
  }
  std::vector<SavedEntry> entries = EntriesToSave(localAppData);
  size_t done = 0;
  for (SavedEntry& entry : entries) {
    const bool read = entry.kind == EntryKind::Folder ? SaveFolder(entry, place.copies, error)
                                                      : ReadRegistryEntry(entry, error);
    if (!read) {
      Print(L"cannot save " + entry.Describe() + L": " + error);
      return 1;
    }
    StopHereIfAsked("save", ++done);
  }
  if (!WriteWholeFile(place.state, SerializeState(entries))) {
    Print(L"cannot write " + place.state);
    return 1;
  }
  SYSTEMTIME now;
  ::GetSystemTime(&now);
  wchar_t stamp[32];
  std::swprintf(stamp, 32, L"%04u-%02u-%02u %02u:%02u:%02u UTC", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  if (!WriteWholeFile(place.marker, Utf8(L"by the kit in " + kitFolder + L", " + stamp))) {
    Print(L"cannot write " + place.marker);
    return 1;
  }
  Print(L"saved " + std::to_wstring(entries.size()) + L" keys, values and folders in " + place.folder);
  return 0;
}

// Puts one entry back when it differs; false with the reason when it could not.
bool PutBack(const SavedEntry& saved, const Place& place, bool& changed, std::wstring& error) {
  changed = false;
  if (saved.kind == EntryKind::Folder) {
    bool same = false;
    if (!FolderMatches(saved, place.copies, same, error)) return false;
    if (same) return true;
    changed = true;
    if (!RestoreFolder(saved, place.copies, error) || !FolderMatches(saved, place.copies, same, error)) return false;
    if (!same) error = L"it still differs after being put back";
    return same;
  }
  SavedEntry now = saved;
  if (!ReadRegistryEntry(now, error)) return false;
  if (SameRegistryContent(now, saved)) return true;
  changed = true;
  if (!WriteRegistryEntry(saved, error) || !ReadRegistryEntry(now, error)) return false;
  if (!SameRegistryContent(now, saved)) {
    error = L"it still differs after being written";
    return false;
  }
  return true;
}

int Restore(const Place& place) {
  std::string marker;
  std::wstring error;
  if (!ReadWholeFile(place.marker, marker)) {
    if (Exists(place.folder) && !RemoveFolder(place.folder, error)) Print(L"cannot remove a save cut short: " + error);
    Print(L"nothing to restore");
    return 0;
  }
  std::string text;
  const auto entries = ReadWholeFile(place.state, text) ? ParseState(text) : std::nullopt;
  if (!entries) {
    Print(L"the saved state in " + place.folder + L" is unreadable; nothing was restored");
    return 1;
  }
  Print(L"restoring the state saved " + Wide(marker));
  std::vector<std::wstring> failures;
  size_t putBack = 0;
  size_t done = 0;
  for (const SavedEntry& saved : *entries) {
    bool changed = false;
    if (!PutBack(saved, place, changed, error)) {
      std::wstring failure = saved.Describe() + L": " + error;
      if (error.find(L"error 5:") != std::wstring::npos || error.find(L"error 5 ") != std::wstring::npos)
        failure += L" (needs an administrator: run run-tests.cmd --restore from an elevated prompt)";
      failures.push_back(failure);
    } else if (changed) {
      Print(L"put back " + saved.Describe());
      ++putBack;
    }
    StopHereIfAsked("restore", ++done);
  }
  if (!failures.empty()) {
    for (const std::wstring& failure : failures) Print(L"could not put back " + failure);
    Print(L"the saved state stays in " + place.folder + L"; run-tests.cmd --restore tries again");
    return 1;
  }
  if (!::DeleteFileW(place.marker.c_str())) {
    Print(L"cannot delete " + place.marker);
    return 1;
  }
  if (!RemoveFolder(place.folder, error)) Print(L"restored, but cannot remove " + place.folder + L": " + error);
  Print(L"restored (" + std::to_wstring(putBack) + L" of " + std::to_wstring(entries->size()) +
        L" had changed)");
  return 0;
}

bool HasAdministratorRights() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &administrators))
    return false;
  BOOL member = FALSE;
  const BOOL checked = ::CheckTokenMembership(nullptr, administrators, &member);
  ::FreeSid(administrators);
  return checked && member;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc >= 2 ? argv[1] : L"";
  if (command == L"admin") return HasAdministratorRights() ? 0 : 1;
  const std::wstring folder = SavedStateFolder();
  if (folder.empty()) {
    Print(L"cannot find the user's profile folder");
    return 1;
  }
  const Place place(folder);
  if (command == L"where") {
    Print(folder);
    return 0;
  }
  if (command == L"save" && argc == 3) return Save(place, argv[2]);
  if (command == L"restore" && argc == 2) return Restore(place);
  std::fputs("usage: kit_state save KIT-FOLDER | restore | admin | where\n", stderr);
  return 2;
}
