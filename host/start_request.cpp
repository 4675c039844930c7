#include "host/start_request.h"

#include <utility>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Where the arguments start: after the program name, quoted or not, as
// Windows splits a command line.
size_t ArgumentsStart(const std::wstring& commandLine) {
  if (!commandLine.empty() && commandLine[0] == L'"') {
    size_t closing = commandLine.find(L'"', 1);
    return closing == std::wstring::npos ? commandLine.size() : closing + 1;
  }
  size_t i = 0;
  while (i < commandLine.size() && !IsBlank(commandLine[i])) ++i;
  return i;
}

}  // namespace

StartRequest StartRequestFor(const std::wstring& commandLine) {
  size_t begin = ArgumentsStart(commandLine);
  size_t end = commandLine.size();
  while (begin < end && IsBlank(commandLine[begin])) ++begin;
  while (end > begin && IsBlank(commandLine[end - 1])) --end;
  const std::wstring arguments = commandLine.substr(begin, end - begin);
  const std::pair<const wchar_t*, StartRequest> switches[] = {
      {REMOVE_INSTALLATION_SWITCH, StartRequest::RemoveInstallation},
      {REGISTER_SWITCH, StartRequest::Register},
      {SAVE_REGISTRATION_SWITCH, StartRequest::SaveRegistration},
      {RESTORE_REGISTRATION_SWITCH, StartRequest::RestoreRegistration},
      {DISCARD_SAVED_REGISTRATION_SWITCH, StartRequest::DiscardSavedRegistration},
  };
  for (const auto& [name, request] : switches) {
    if (arguments == name) return request;
  }
  return StartRequest::Host;
}
