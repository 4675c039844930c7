#pragma once
#include <cstdint>
#include <optional>
#include <string>

// What a start of the host writes to register itself, as it stood before: the
// manifest file, Chrome's registration value and "CurrentVersion". The
// package saves it before the new exe registers, and its rollback puts it
// back, so that a failed installation leaves the user's host as it was
// instead of leaving none.

// A registry value exactly as read: its type and its bytes.
struct SavedRegistryValue {
  uint32_t type = 0;
  std::string bytes;
  bool operator==(const SavedRegistryValue& other) const { return type == other.type && bytes == other.bytes; }
};

// Each member is absent when the file or value did not exist.
struct RegistrationSnapshot {
  std::optional<std::string> manifest;
  std::optional<SavedRegistryValue> chromeRegistration;
  std::optional<SavedRegistryValue> currentVersion;
  bool operator==(const RegistrationSnapshot& other) const {
    return manifest == other.manifest && chromeRegistration == other.chromeRegistration &&
           currentVersion == other.currentVersion;
  }
};

// The file's bytes: a header line, then each member as a line "name absent"
// or "name type length" followed by that many bytes and a line break.
std::string EncodeRegistrationSnapshot(const RegistrationSnapshot& snapshot);
// Nothing unless `bytes` is exactly such a file: a truncated or altered one
// is never half applied.
std::optional<RegistrationSnapshot> DecodeRegistrationSnapshot(const std::string& bytes);
