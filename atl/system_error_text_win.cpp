#include "atl/system_error_text_win.h"

#include "atl/system_error_text.h"
#include "atl/text.h"
#include "atl/unique_resource.h"

namespace {

struct LocalMemoryTraits {
  using Type = HLOCAL;
  static HLOCAL Invalid() { return nullptr; }
  static bool IsValid(HLOCAL memory) { return memory != nullptr; }
  static void Close(HLOCAL memory) { ::LocalFree(memory); }
};

// The system's text for `messageId`, or "" when it has none.
std::string SystemMessage(DWORD messageId) {
  CUniqueResource<LocalMemoryTraits> buffer;
  DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, messageId, 0, reinterpret_cast<wchar_t*>(buffer.Receive()), 0, nullptr);
  if (length == 0 || !buffer) return std::string();
  return WideToUtf8(std::wstring(static_cast<const wchar_t*>(buffer.Get()), length));
}

}  // namespace

std::string DescribeSystemError(DWORD codeOrError) {
  return SystemErrorText(codeOrError, SystemMessage(SystemMessageId(codeOrError)));
}

std::string DescribeLastError() { return DescribeSystemError(::GetLastError()); }
