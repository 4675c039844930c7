#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The C runtimes' decimal conversions are not linear in the length of their
// input (MinGW's strtod is quadratic in the digits), so no unbounded number
// text is handed to them.

// Enough significant digits for every double to round as from the whole
// number: the longest decimal halfway point between two doubles has 767.
inline constexpr size_t SIGNIFICANT_DIGITS_KEPT = 800;

// A number text no longer than this is short enough for strtod as it is.
inline constexpr size_t MAX_PLAIN_NUMBER_TEXT = 820;

// `text` as strtod reads it whole: an optional '-', digits, an optional '.'
// with digits, an optional 'e' or 'E' with an optional sign and digits
// (the digits before and after the '.' may each be missing, not both).
// Returns a text of at most MAX_PLAIN_NUMBER_TEXT characters, "0.DIGITSeEXP"
// with the sign, that a correctly rounding strtod reads as the same double,
// overflow and underflow included: the first SIGNIFICANT_DIGITS_KEPT
// significant digits, a '1' standing for any non-zero digit after them, the
// exponent clamped where the result no longer changes. Nothing when `text`
// is not such a number (no digit before the exponent, no digit after the
// 'e', anything else in it). Linear in the length of `text`.
std::optional<std::string> ShortDecimalText(std::string_view text);
