// vantolo-client: starts a native-messaging host and talks to it in frames.
//
//   vantolo-client [options] -- HOST-COMMAND [ARGS...]
//
//   -m JSON      send JSON as one message (repeatable; sent in order)
//   -f FILE      send each non-empty line of FILE as one message ("-" reads stdin)
//   -r HEX       send raw bytes, written in hex, as they are (broken frames)
//   -x COMMAND   run COMMAND with /bin/sh at this point of the session, after the
//                replies to what was sent before it (for example, to look at the
//                host's windows between two messages); its output goes to ours
//   -q MS        after each send, print replies until MS ms pass quietly (default 500)
//   -c           close the channel at the end, print what still arrives and the exit code
//   -v           print bodies as they came, not re-indented on one line
#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host_process.h"
#include "json_text.h"

namespace {

struct Step {
  enum Kind { Message, Raw, Command } kind;
  std::string bytes;
};

void Usage() {
  std::fprintf(stderr,
               "usage: vantolo-client [-m JSON]... [-f FILE] [-r HEX]... [-x COMMAND]... [-q MS] [-c] [-v] -- HOST-COMMAND "
               "[ARGS...]\n");
}

bool HexToBytes(const std::string& hex, std::string& out) {
  std::string digits;
  for (char c : hex)
    if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
  if (digits.size() % 2 != 0) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    char* end = nullptr;
    std::string pair = digits.substr(i, 2);
    long v = std::strtol(pair.c_str(), &end, 16);
    if (*end != '\0') return false;
    out += static_cast<char>(v);
  }
  return true;
}

std::string Decoded(const std::string& body, bool verbatim) {
  if (verbatim) return body;
  Json::Value value;
  if (!ParseJsonText(body, value)) return body + "   (not JSON)";
  return CompactJson(value, true);
}

void Print(const char* direction, const std::string& text) {
  std::printf("[%8.3fs] %s %s\n", SecondsSinceStart(), direction, text.c_str());
  std::fflush(stdout);
}

void DrainReplies(HostProcess& host, int quietMs, bool verbatim) {
  std::string body;
  while (host.ReadFrame(body, std::chrono::milliseconds(quietMs)) == HostProcess::ReadStatus::Frame)
    Print("<-", Decoded(body, verbatim));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Step> steps;
  int quietMs = 500;
  bool closeAtEnd = false;
  bool verbatim = false;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if ((a == "-m" || a == "-f" || a == "-r" || a == "-x" || a == "-q") && i + 1 >= argc) {
      Usage();
      return 2;
    }
    if (a == "-m") {
      steps.push_back({Step::Message, argv[++i]});
    } else if (a == "-f") {
      std::string name = argv[++i];
      std::ifstream file;
      std::istream* in = &std::cin;
      if (name != "-") {
        file.open(name);
        if (!file) {
          std::fprintf(stderr, "vantolo-client: cannot read %s\n", name.c_str());
          return 2;
        }
        in = &file;
      }
      std::string line;
      while (std::getline(*in, line))
        if (!line.empty()) steps.push_back({Step::Message, line});
    } else if (a == "-r") {
      std::string bytes;
      if (!HexToBytes(argv[++i], bytes)) {
        std::fprintf(stderr, "vantolo-client: bad hex: %s\n", argv[i]);
        return 2;
      }
      steps.push_back({Step::Raw, bytes});
    } else if (a == "-x") {
      steps.push_back({Step::Command, argv[++i]});
    } else if (a == "-q") {
      quietMs = std::atoi(argv[++i]);
    } else if (a == "-c") {
      closeAtEnd = true;
    } else if (a == "-v") {
      verbatim = true;
    } else {
      Usage();
      return 2;
    }
  }
  if (i >= argc) {
    Usage();
    return 2;
  }
  std::vector<std::string> command(argv + i, argv + argc);

  SecondsSinceStart();
  try {
    HostProcess host(command);
    // A host may take a while to start (a cold Wine): wait for its first frame.
    std::string first;
    if (host.ReadFrame(first, std::chrono::seconds(20)) == HostProcess::ReadStatus::Frame) {
      Print("<-", Decoded(first, verbatim));
      DrainReplies(host, quietMs, verbatim);
    }
    for (const Step& step : steps) {
      if (step.kind == Step::Command) {
        Print("--", "running: " + step.bytes);
        int status = std::system(step.bytes.c_str());
        if (status != 0) Print("!!", "the command ended with status " + std::to_string(status));
        continue;
      }
      if (step.kind == Step::Message) {
        Print("->", step.bytes);
        if (!host.Send(step.bytes)) Print("!!", "the host's input is closed");
      } else {
        Print("->", "raw " + std::to_string(step.bytes.size()) + " bytes");
        if (!host.SendRaw(step.bytes)) Print("!!", "the host's input is closed");
      }
      DrainReplies(host, quietMs, verbatim);
    }
    if (closeAtEnd) {
      Print("--", "closing the channel");
      host.CloseInput();
      std::string body;
      HostProcess::ReadStatus status;
      while ((status = host.ReadFrame(body, std::chrono::seconds(30))) == HostProcess::ReadStatus::Frame)
        Print("<-", Decoded(body, verbatim));
      std::optional<int> code = host.Wait(std::chrono::seconds(30));
      if (!code) {
        Print("!!", "the host did not exit; killing it");
        host.Kill();
        return 1;
      }
      Print("--", "host exited with code " + std::to_string(*code));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantolo-client: %s\n", error.what());
    return 1;
  }
  return 0;
}
