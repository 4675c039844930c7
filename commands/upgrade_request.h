#pragma once
#include <json/json.h>

#include <optional>
#include <string>

// The members of an "UPGRADE" request, each absent when missing or null.
struct UpgradeRequest {
  std::optional<std::string> fileContent;
  std::optional<std::string> manifestContent;
  std::optional<std::string> version;
};

// Nothing when a member is present but neither a string nor null: such a
// request is malformed and must change nothing, rather than install a copy
// of the running host as if the member were absent.
std::optional<UpgradeRequest> ReadUpgradeRequest(const Json::Value& message);
