// The saved registration that a package's rollback puts back: whatever was
// saved comes back byte for byte, and a damaged file is refused whole.
#include "install/registration_snapshot.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t REG_SZ_TYPE = 1;

std::string Utf16(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(char16_t));
}

TEST(RegistrationSnapshot, EverySavedStateComesBackExactly) {
  const SavedRegistryValue manifestPath{REG_SZ_TYPE, Utf16(u"C:\\Users\\u\\AppData\\Local\\Vantolo\\m.json")};
  std::string binary("\0\n\r absent\n7 3\n", 15);
  const RegistrationSnapshot cases[] = {
      {},  // nothing registered: a first installation
      {std::string("{\"name\":\"com.vantolo.helper.peruser\"}\n"), manifestPath, SavedRegistryValue{REG_SZ_TYPE, Utf16(u"7.7.1.0")}},
      // An empty manifest, a value of another type and with bytes that look
      // like the file's own lines.
      {std::string(), SavedRegistryValue{4, std::string("\x96\0\0\0", 4)}, SavedRegistryValue{3, binary}},
      {binary, std::nullopt, SavedRegistryValue{REG_SZ_TYPE, std::string()}},
  };
  for (const RegistrationSnapshot& snapshot : cases) {
    std::optional<RegistrationSnapshot> decoded = DecodeRegistrationSnapshot(EncodeRegistrationSnapshot(snapshot));
    ASSERT_TRUE(decoded) << EncodeRegistrationSnapshot(snapshot);
    EXPECT_EQ(*decoded, snapshot) << EncodeRegistrationSnapshot(snapshot);
  }
}

TEST(RegistrationSnapshot, ADamagedFileIsRefused) {
  RegistrationSnapshot snapshot{std::string("{}"), SavedRegistryValue{REG_SZ_TYPE, Utf16(u"m")}, std::nullopt};
  const std::string good = EncodeRegistrationSnapshot(snapshot);
  ASSERT_TRUE(DecodeRegistrationSnapshot(good));
  // Every shorter prefix (a write cut short) and every longer file.
  for (size_t size = 0; size < good.size(); ++size)
    EXPECT_FALSE(DecodeRegistrationSnapshot(good.substr(0, size))) << size;
  EXPECT_FALSE(DecodeRegistrationSnapshot(good + "\n"));
  const std::string header = "vantolo registration 1\n";
  // Another format's header, or none.
  EXPECT_FALSE(DecodeRegistrationSnapshot(
      "vantolo registration 2\nmanifest absent\nchrome-registration absent\ncurrent-version absent\n"));
  EXPECT_FALSE(DecodeRegistrationSnapshot("manifest absent\nchrome-registration absent\ncurrent-version absent\n"));
  ASSERT_TRUE(DecodeRegistrationSnapshot(header + "manifest absent\nchrome-registration absent\ncurrent-version absent\n"));
  const char* damaged[] = {
      // Members out of order, missing, or twice.
      "chrome-registration absent\nmanifest absent\ncurrent-version absent\n",
      "manifest absent\ncurrent-version absent\n",
      "manifest absent\nchrome-registration absent\ncurrent-version absent\ncurrent-version absent\n",
      // Lengths that do not match the bytes, or are not plain numbers.
      "manifest 0 3\nab\nchrome-registration absent\ncurrent-version absent\n",
      "manifest 0 1\nab\nchrome-registration absent\ncurrent-version absent\n",
      "manifest 0 02\nab\nchrome-registration absent\ncurrent-version absent\n",
      "manifest 0 -2\nab\nchrome-registration absent\ncurrent-version absent\n",
      "manifest 0 99999999999999999999\nab\nchrome-registration absent\ncurrent-version absent\n",
      // A file with a type, a type beyond 32 bits.
      "manifest 1 2\nab\nchrome-registration absent\ncurrent-version absent\n",
      "manifest absent\nchrome-registration 4294967296 0\n\ncurrent-version absent\n",
      "manifest absent\nchrome-registration  0\n\ncurrent-version absent\n",
  };
  for (const char* body : damaged)
    EXPECT_FALSE(DecodeRegistrationSnapshot(header + body)) << body;
}

}  // namespace
