#pragma once
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A native-messaging host started as a child process with pipes on its
// standard input and output, spoken to in frames: a 4-byte little-endian
// length and that many bytes. On Linux it is forked and exec'd (a Windows
// host through Wine); on Windows it is made with CreateProcess and anonymous
// pipes.
class HostProcess {
 public:
  // Starts `argv` (on Windows, quoted into one command line as the C runtime
  // splits it) with `extraEnv` added to this process's environment.
  // Standard error is inherited, or appended to `stderrPath` when one is
  // given. Throws std::runtime_error when it cannot start.
  HostProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extraEnv = {},
              const std::string& stderrPath = "");
#ifdef _WIN32
  // A command line passed to CreateProcess as it is (for cmd.exe's own
  // quoting rules, which the C runtime's are not).
  struct RawCommandLine {
    std::string text;
  };
  explicit HostProcess(const RawCommandLine& commandLine, const std::map<std::string, std::string>& extraEnv = {},
                       const std::string& stderrPath = "");
#endif
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Writes one frame holding `body`. False when the host's input is closed.
  bool Send(const std::string& body);
  // Writes bytes as they are, for broken frames.
  bool SendRaw(const std::string& bytes);
  // Closes the host's standard input: the end of the channel.
  void CloseInput();
  // Closes this end of the host's standard output: its writes fail from then on.
  void CloseOutput();

  enum class ReadStatus { Frame, Timeout, Closed };
  // Waits up to `timeout` for the next whole frame.
  ReadStatus ReadFrame(std::string& body, std::chrono::milliseconds timeout);
  // For programs that speak lines instead of frames: the next line without
  // its end ("\n" or "\r\n"); Frame stands for a whole line.
  ReadStatus ReadLine(std::string& line, std::chrono::milliseconds timeout);

  // Waits for the host to exit; its exit code, or nullopt after `timeout`.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  void Kill();
  pid_t Pid() const { return pid_; }
  // Where standard error goes; "" when it is inherited.
  const std::string& StderrPath() const { return stderrPath_; }

 private:
  // Waits up to the deadline for more output (Frame: some arrived or the
  // output closed; read the pending bytes again).
  ReadStatus ReadMore(std::chrono::steady_clock::time_point deadline);

#ifdef _WIN32
  void* process_ = nullptr;
  void* toHost_ = nullptr;
  void* fromHost_ = nullptr;
  pid_t pid_ = -1;
#else
  pid_t pid_ = -1;
  int toHost_ = -1;
  int fromHost_ = -1;
#endif
  std::string stderrPath_;
  std::string pending_;
  std::optional<int> exitCode_;
};

// The time since the first call, for stamping what arrives.
double SecondsSinceStart();
