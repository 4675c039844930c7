#include "tools/windows/chrome_launcher/chrome_command_win.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

std::wstring Hex(uint64_t value) {
  static const wchar_t DIGITS[] = L"0123456789abcdef";
  std::wstring text;
  do {
    text.insert(text.begin(), DIGITS[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

}  // namespace

ChromePipeNames NewChromePipeNames() {
  // Chrome draws the token from its random source; the process id and the
  // counter keep launches apart here, and FILE_FLAG_FIRST_PIPE_INSTANCE
  // refuses a name that is already taken.
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  uint64_t token = (static_cast<uint64_t>(::GetCurrentProcessId()) << 40) ^ static_cast<uint64_t>(counter.QuadPart);
  std::wstring suffix = Hex(token);
  return {L"\\\\.\\pipe\\chrome.nativeMessaging.in." + suffix, L"\\\\.\\pipe\\chrome.nativeMessaging.out." + suffix};
}

std::wstring ChromeCommandLine(const std::wstring& interpreter, const std::wstring& hostPath,
                               const std::wstring& origin, const std::wstring& parentWindow,
                               const ChromePipeNames& pipes) {
  return interpreter + L" /d /c \"" + hostPath + L"\" " + origin + L" --parent-window=" + parentWindow + L" < " +
         pipes.in + L" > " + pipes.out;
}

std::wstring CommandInterpreter() {
  DWORD size = ::GetEnvironmentVariableW(L"COMSPEC", nullptr, 0);
  if (size == 0) return std::wstring();
  std::vector<wchar_t> value(size);
  DWORD length = ::GetEnvironmentVariableW(L"COMSPEC", value.data(), size);
  if (length == 0 || length >= size) return std::wstring();
  return std::wstring(value.data(), length);
}

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}
