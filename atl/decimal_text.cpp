#include "atl/decimal_text.h"

#include <cstdint>

namespace {

// Far beyond a double's range (1e-324 to 1e309) and far inside int64_t.
constexpr std::int64_t EXPONENT_CLAMP = 400;
constexpr std::int64_t EXPONENT_SATURATION = 1000000000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipDigits(std::string_view text, size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

}  // namespace

std::optional<std::string> ShortDecimalText(std::string_view text) {
  size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  const size_t integerStart = at;
  at = SkipDigits(text, at);
  const size_t integerEnd = at;
  size_t fractionStart = at;
  size_t fractionEnd = at;
  if (at < text.size() && text[at] == '.') {
    fractionStart = ++at;
    at = SkipDigits(text, at);
    fractionEnd = at;
  }
  if (integerEnd == integerStart && fractionEnd == fractionStart) return std::nullopt;
  std::int64_t exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool exponentNegative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) exponentNegative = text[at++] == '-';
    if (at == text.size() || !IsDigit(text[at])) return std::nullopt;
    // Saturates: past the clamp the value no longer depends on it.
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      if (exponent < EXPONENT_SATURATION) exponent = exponent * 10 + (text[at] - '0');
    }
    if (exponentNegative) exponent = -exponent;
  }
  if (at != text.size()) return std::nullopt;

  // The digits before and after the point as one run, the point after
  // `integerDigits` of them.
  const size_t integerDigits = integerEnd - integerStart;
  const size_t allDigits = integerDigits + (fractionEnd - fractionStart);
  auto digitAt = [&](size_t i) { return i < integerDigits ? text[integerStart + i] : text[fractionStart + i - integerDigits]; };
  size_t first = 0;
  while (first < allDigits && digitAt(first) == '0') ++first;

  std::string shortText = negative ? "-0." : "0.";
  if (first == allDigits) return shortText + "0";
  size_t kept = allDigits - first < SIGNIFICANT_DIGITS_KEPT ? allDigits - first : SIGNIFICANT_DIGITS_KEPT;
  for (size_t i = first; i < first + kept; ++i) shortText += digitAt(i);
  for (size_t i = first + kept; i < allDigits; ++i) {
    if (digitAt(i) != '0') {
      shortText += '1';  // sticky: the value lies above the kept digits, never on a halfway point
      break;
    }
  }
  // 0.DIGITS times ten to this.
  std::int64_t decimalExponent =
      exponent + static_cast<std::int64_t>(integerDigits) - static_cast<std::int64_t>(first);
  if (decimalExponent > EXPONENT_CLAMP) decimalExponent = EXPONENT_CLAMP;
  if (decimalExponent < -EXPONENT_CLAMP) decimalExponent = -EXPONENT_CLAMP;
  return shortText + "e" + std::to_string(decimalExponent);
}
