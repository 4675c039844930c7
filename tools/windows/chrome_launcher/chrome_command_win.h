#pragma once
#include <string>

// The two pipes Chrome makes for one host, named as Chrome names them:
// the host reads "in" and writes "out".
struct ChromePipeNames {
  std::wstring in;
  std::wstring out;
};

// Fresh names, not used by any other launch.
ChromePipeNames NewChromePipeNames();

// What Chrome runs: `interpreter` /d /c "HOST" ORIGIN --parent-window=N < in > out.
std::wstring ChromeCommandLine(const std::wstring& interpreter, const std::wstring& hostPath,
                               const std::wstring& origin, const std::wstring& parentWindow,
                               const ChromePipeNames& pipes);

// %COMSPEC%, which Chrome uses; empty when it is not set.
std::wstring CommandInterpreter();

// The folder part of a Windows path with its last separator (Chrome starts
// the host there); empty for a bare name.
std::wstring FolderOf(const std::wstring& path);
