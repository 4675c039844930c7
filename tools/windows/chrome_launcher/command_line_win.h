#pragma once
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

// This process's arguments as CommandLineToArgvW splits them, the program
// first; empty when they cannot be split.
inline std::vector<std::wstring> CommandLineArguments() {
  struct LocalFreeDeleter {
    void operator()(LPWSTR* memory) const { ::LocalFree(memory); }
  };
  int count = 0;
  std::unique_ptr<LPWSTR, LocalFreeDeleter> split(::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!split) return {};
  return std::vector<std::wstring>(split.get(), split.get() + count);
}
