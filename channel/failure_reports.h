#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The "text" of the DEBUG_LOG reports of failures that the host otherwise
// goes on from. Each names the step and the system error (SystemErrorText).

// An "UPGRADE" answered with "E_UPGRADE_FAILED".
std::string UpgradeFailureText(const std::string& step, const std::string& error);
// The installation repair of the start.
std::string StartupRepairFailureText(const std::string& step, const std::string& error);
// A part of start-up without which the host cannot go on: it ends.
std::string StartupFailureText(const std::string& step, const std::string& error);
// Posts to the window thread that were refused until one went through.
std::string PostRefusedText(const std::string& error, uint32_t retries);

// One run of refused posts: the error of its first refusal and how many
// times the post was tried again before it went through.
struct PostRefusals {
  uint32_t firstError = 0;
  uint32_t retries = 0;
};

// Follows the posts of the reader thread, so that a run of refusals is told
// once, when it ends, instead of once for every retry.
class PostRefusalTracker {
 public:
  void OnRefused(uint32_t error);
  // The run that this successful post ended, if the post had been refused.
  std::optional<PostRefusals> OnPosted();

 private:
  std::optional<PostRefusals> run_;
};
