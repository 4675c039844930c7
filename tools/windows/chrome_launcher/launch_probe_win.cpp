// launch_probe: a native-messaging host that tells how it was started, for
// the launcher's own tests. Its first frame is one JSON object:
//   "arguments"  its arguments after the program, as CommandLineToArgvW splits them
//   "parent"     the executable name of its parent process
//   "input", "output"  "named pipe client" when the standard handle is the
//                client end of a Windows named pipe, else "other"
//   "peek"       whether PeekNamedPipe works on its standard input
//   "version"    "MAJOR.MINOR" as GetVersionExW reports it
// Then it reads frames; each holds a decimal exit code, and it ends with the
// last one (0 without any) when its input ends.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "atl/handle.h"
#include "tools/windows/chrome_launcher/command_line_win.h"
#include "tools/windows/chrome_launcher/handle_io_win.h"

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
  return bytes;
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      quoted += ' ';
      continue;
    }
    quoted += c;
  }
  return quoted + "\"";
}

std::string Arguments() {
  std::vector<std::wstring> arguments = CommandLineArguments();
  std::string list = "[";
  for (size_t i = 1; i < arguments.size(); ++i) list += (i > 1 ? "," : "") + JsonString(Utf8(arguments[i]));
  return list + "]";
}

std::string ParentName() {
  CHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return "";
  DWORD self = ::GetCurrentProcessId(), parent = 0;
  std::wstring parentName;
  for (int pass = 0; pass < 2; ++pass) {
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
      if (pass == 0 && entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
      if (pass == 1 && entry.th32ProcessID == parent) parentName = entry.szExeFile;
    }
  }
  return Utf8(parentName);
}

const char* HandleKind(HANDLE handle) {
  DWORD flags = 0;
  if (::GetNamedPipeInfo(handle, &flags, nullptr, nullptr, nullptr) && (flags & PIPE_SERVER_END) == 0)
    return "named pipe client";
  return "other";
}

std::string Version() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!::GetVersionExW(&version)) return "";
#pragma GCC diagnostic pop
  return std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion);
}

bool WriteFrame(HANDLE output, const std::string& body) {
  uint32_t size = static_cast<uint32_t>(body.size());
  std::string frame(reinterpret_cast<const char*>(&size), sizeof size);  // little-endian on x86
  frame += body;
  return WriteExactly(output, frame.data(), static_cast<DWORD>(frame.size()));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD available = 0;
  bool peek = ::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) != FALSE;
  std::string report = "{\"arguments\":" + Arguments() + ",\"parent\":" + JsonString(ParentName()) +
                       ",\"input\":" + JsonString(HandleKind(input)) + ",\"output\":" + JsonString(HandleKind(output)) +
                       ",\"peek\":" + (peek ? "true" : "false") + ",\"version\":" + JsonString(Version()) + "}";
  if (!WriteFrame(output, report)) return 1;
  int exitCode = 0;
  uint32_t length = 0;
  while (ReadExactly(input, &length, sizeof length) && length < 32) {
    std::string body(length, '\0');
    if (!ReadExactly(input, &body[0], length)) break;
    exitCode = std::atoi(body.c_str());
  }
  return exitCode;
}
