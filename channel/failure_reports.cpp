#include "channel/failure_reports.h"

std::string UpgradeFailureText(const std::string& step, const std::string& error) {
  return "Upgrade failed " + step + ": " + error;
}

std::string StartupRepairFailureText(const std::string& step, const std::string& error) {
  return "Start-up repair failed " + step + ": " + error;
}

std::string StartupFailureText(const std::string& step, const std::string& error) {
  return "Start-up failed " + step + ": " + error + "; the host ends";
}

std::string PostRefusedText(const std::string& error, uint32_t retries) {
  return "Posting to the window thread was refused: " + error + "; it went through after " +
         std::to_string(retries) + (retries == 1 ? " retry" : " retries");
}

void PostRefusalTracker::OnRefused(uint32_t error) {
  if (run_) {
    ++run_->retries;
  } else {
    run_ = PostRefusals{error, 1};
  }
}

std::optional<PostRefusals> PostRefusalTracker::OnPosted() {
  std::optional<PostRefusals> ended = run_;
  run_.reset();
  return ended;
}
