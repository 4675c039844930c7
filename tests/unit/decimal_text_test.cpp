// Long number texts shortened for strtod: glibc's strtod, correctly rounded
// and linear, judges every row against the whole text.
#include "atl/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "tests/json_number_cases.h"

namespace {

std::uint64_t Bits(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// strtod's double for the whole text, and whether it read all of it.
struct Read {
  double value;
  bool whole;
};
Read Strtod(const std::string& text) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  return {value, end == text.c_str() + text.size()};
}

void ExpectSameDouble(const std::string& text) {
  std::optional<std::string> shortText = ShortDecimalText(text);
  Read whole = Strtod(text);
  ASSERT_EQ(shortText.has_value(), whole.whole) << text.substr(0, 80);
  if (!shortText) return;
  EXPECT_LE(shortText->size(), MAX_PLAIN_NUMBER_TEXT);
  Read shortened = Strtod(*shortText);
  EXPECT_TRUE(shortened.whole) << *shortText;
  EXPECT_EQ(Bits(shortened.value), Bits(whole.value)) << text.substr(0, 80) << " read as " << shortText->substr(0, 80);
}

TEST(ShortDecimalText, ReadsAsTheSameDoubleAsTheWholeText) {
  for (const auto& row : json_number_cases::LongNumbers()) {
    SCOPED_TRACE(row.what);
    ExpectSameDouble(row.number);
  }
  for (const char* text : {"0", "-0", "1", "1.5", "-2.5e-3", "1e400", "-1e400", "1e-400", "1.", ".5", "-.5", "0.0e0"})
    ExpectSameDouble(text);
}

TEST(ShortDecimalText, KeepsAFewHundredDigitsAndALateOneAsStickyDigit) {
  std::string late = json_number_cases::HALFWAY_ABOVE_ONE + std::string(5000, '0') + "1";
  EXPECT_EQ(Strtod(*ShortDecimalText(late)).value, std::nextafter(1.0, 2.0)) << "the late digit rounds up";
  EXPECT_EQ(Strtod(*ShortDecimalText(json_number_cases::HALFWAY_ABOVE_ONE + std::string(5000, '0'))).value, 1.0);
  EXPECT_EQ(*ShortDecimalText("-00012.3400e2"), "-0.123400e4");
  EXPECT_EQ(*ShortDecimalText("0.000"), "0.0");
  EXPECT_EQ(*ShortDecimalText("-0e99999999999999999999"), "-0.0");
  EXPECT_EQ(*ShortDecimalText("1e99999999999999999999"), "0.1e400") << "clamped where it overflows anyway";
  EXPECT_EQ(*ShortDecimalText("1e-99999999999999999999"), "0.1e-400");
}

TEST(ShortDecimalText, RefusesWhatStrtodWouldNotReadWhole) {
  for (const char* text : {"", "-", ".", "-.", "e5", ".e5", "1e", "1e+", "1E-", "1.5x", "+1", "1.2.3", "1e5e5", "0x10", " 1"}) {
    EXPECT_FALSE(ShortDecimalText(text).has_value()) << text;
  }
}

// Random halfway points between neighbouring doubles, normal and
// subnormal, written out whole: exactly on one (ties to even), and with a
// non-zero digit far behind it (rounds up).
TEST(ShortDecimalText, AgreesWithStrtodOnHalfwayPoints) {
  std::mt19937_64 random(31);
  for (int i = 0; i < 1000; ++i) {
    std::uint64_t mantissa = (random() >> 11) | (i % 2 ? 0 : 1ull << 52);
    int exponent = static_cast<int>(random() % 2098) - 1074 - 52;
    // The long double holds 2 * mantissa + 1 exactly; glibc writes it exactly.
    long double halfway = std::ldexp(static_cast<long double>(2 * mantissa + 1), exponent - 1);
    char exact[1400];
    std::snprintf(exact, sizeof exact, "%.1200Le", halfway);
    std::string text = exact;
    std::string digits = text.substr(0, text.find('e'));
    std::string power = text.substr(text.find('e'));
    ExpectSameDouble(digits + power);
    ExpectSameDouble(digits + std::string(random() % 400, '0') + "1" + power);
  }
}

}  // namespace
