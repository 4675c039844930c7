#include "install/registration_snapshot.h"

#include <cstddef>

namespace {

constexpr char HEADER[] = "vantolo registration 1\n";
constexpr char MANIFEST[] = "manifest";
constexpr char CHROME_REGISTRATION[] = "chrome-registration";
constexpr char CURRENT_VERSION[] = "current-version";
// Far above a manifest or a registry string the host writes.
constexpr size_t MAX_MEMBER_BYTES = 1u << 20;

void AppendMember(std::string& out, const char* name, const std::optional<SavedRegistryValue>& value) {
  out += name;
  if (!value) {
    out += " absent\n";
    return;
  }
  out += ' ' + std::to_string(value->type) + ' ' + std::to_string(value->bytes.size()) + '\n';
  out += value->bytes;
  out += '\n';
}

class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}

  bool Literal(const std::string& text) {
    if (bytes_.compare(at_, text.size(), text) != 0) return false;
    at_ += text.size();
    return true;
  }
  // Decimal digits, no sign or leading zero, up to `max`.
  std::optional<uint64_t> Number(uint64_t max) {
    size_t start = at_;
    uint64_t value = 0;
    while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9') {
      value = value * 10 + static_cast<uint64_t>(bytes_[at_] - '0');
      if (value > max) return std::nullopt;
      ++at_;
    }
    if (at_ == start || (bytes_[start] == '0' && at_ - start > 1)) return std::nullopt;
    return value;
  }
  std::optional<std::string> Bytes(size_t count) {
    if (bytes_.size() - at_ < count) return std::nullopt;
    std::string taken = bytes_.substr(at_, count);
    at_ += count;
    return taken;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

// A member: absent, or present with its type and bytes; false when malformed.
bool ReadMember(Reader& reader, const char* name, std::optional<SavedRegistryValue>& value) {
  if (!reader.Literal(name) || !reader.Literal(" ")) return false;
  if (reader.Literal("absent\n")) {
    value.reset();
    return true;
  }
  std::optional<uint64_t> type = reader.Number(UINT32_MAX);
  if (!type || !reader.Literal(" ")) return false;
  std::optional<uint64_t> length = reader.Number(MAX_MEMBER_BYTES);
  if (!length || !reader.Literal("\n")) return false;
  std::optional<std::string> bytes = reader.Bytes(static_cast<size_t>(*length));
  if (!bytes || !reader.Literal("\n")) return false;
  value = SavedRegistryValue{static_cast<uint32_t>(*type), std::move(*bytes)};
  return true;
}

}  // namespace

std::string EncodeRegistrationSnapshot(const RegistrationSnapshot& snapshot) {
  std::string out = HEADER;
  // The manifest is a file: stored as a value of type 0.
  std::optional<SavedRegistryValue> manifest;
  if (snapshot.manifest) manifest = SavedRegistryValue{0, *snapshot.manifest};
  AppendMember(out, MANIFEST, manifest);
  AppendMember(out, CHROME_REGISTRATION, snapshot.chromeRegistration);
  AppendMember(out, CURRENT_VERSION, snapshot.currentVersion);
  return out;
}

std::optional<RegistrationSnapshot> DecodeRegistrationSnapshot(const std::string& bytes) {
  Reader reader(bytes);
  if (!reader.Literal(HEADER)) return std::nullopt;
  std::optional<SavedRegistryValue> manifest;
  RegistrationSnapshot snapshot;
  if (!ReadMember(reader, MANIFEST, manifest) || (manifest && manifest->type != 0)) return std::nullopt;
  if (!ReadMember(reader, CHROME_REGISTRATION, snapshot.chromeRegistration)) return std::nullopt;
  if (!ReadMember(reader, CURRENT_VERSION, snapshot.currentVersion)) return std::nullopt;
  if (!reader.AtEnd()) return std::nullopt;
  if (manifest) snapshot.manifest = std::move(manifest->bytes);
  return snapshot;
}
