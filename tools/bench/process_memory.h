#pragma once
#include <sys/types.h>

#include <optional>
#include <string>

// Memory figures of a running Linux process, from /proc/PID/status, in bytes.
struct ProcessMemory {
  long long rss = 0;       // VmRSS: resident now
  long long peakRss = 0;   // VmHWM: the most it has ever had resident
};

std::optional<ProcessMemory> ReadProcessMemory(pid_t pid);

// User and system CPU time the process has used so far, in seconds, from
// /proc/PID/stat.
std::optional<double> ReadCpuSeconds(pid_t pid);

// The process's command line as /proc/PID/cmdline gives it, arguments joined
// by spaces.
std::string ReadCommandLine(pid_t pid);

// Under Wine the process that wine64 starts turns into the Windows program
// itself (same PID), which then names itself after the .exe. True when `pid`
// is that program, so that its memory figures are the program's own.
bool IsWindowsProcessOf(pid_t pid, const std::string& exeName);
