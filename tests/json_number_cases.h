#pragma once
// Bodies whose numbers the scan of a received message rewrites, and what
// Json::Reader makes of a body with and without the scan. The native unit
// tests and the Windows tests run the same table: the C runtime that
// converts numbers differs (glibc, MinGW's), the reader must not.
#include <json/json.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "channel/message_json_scan.h"

namespace json_number_cases {

inline std::string Repeat(const std::string& part, size_t count) {
  std::string text;
  text.reserve(part.size() * count);
  for (size_t i = 0; i < count; ++i) text += part;
  return text;
}

// 1 + 2^-53: exactly halfway between 1 and the next double.
inline const std::string HALFWAY_ABOVE_ONE = "1.00000000000000011102230246251565404236316680908203125";
// The largest double, and halfway from it to the first value that overflows.
inline const std::string LARGEST_DOUBLE =
    "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953"
    "514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236"
    "903222948165808559332123348274797826204144723168738177180919299881250404026184124858368";
inline const std::string OVERFLOW_HALFWAY =
    "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207096330286416"
    "692887910946555547851940402630657488671505820681908902000708383676273854845817711531764475730270069855571366959"
    "622842914819860834936475292719074168444365510704342711559699508093042880177904174497792";
// Halfway between the two smallest subnormals, 1.5 * 2^-1074, written out: 751 significant digits.
inline std::string SubnormalHalfway() {
  // 2^-1074 * 3 / 2 = 3 * 2^-1075 = 3 * 5^1075 / 10^1075.
  std::vector<int> digits{3};  // little-endian decimal digits of 3 * 5^1075
  for (int i = 0; i < 1075; ++i) {
    int carry = 0;
    for (int& d : digits) {
      int v = d * 5 + carry;
      d = v % 10;
      carry = v / 10;
    }
    while (carry > 0) {
      digits.push_back(carry % 10);
      carry /= 10;
    }
  }
  std::string significant;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) significant += static_cast<char>('0' + *it);
  return "0." + std::string(1075 - significant.size(), '0') + significant;
}

struct Case {
  std::string what;
  std::string number;  // the JSON text of the number, in {"n": NUMBER}
};

inline std::vector<Case> LongNumbers() {
  const std::string zeros = std::string(1000, '0');
  const std::string subnormal = SubnormalHalfway();
  return {
      {"integer with 1000 leading zeros", zeros + "123"},
      {"negative integer with leading zeros", "-" + zeros + "42"},
      {"zeros only", zeros},
      {"minus and zeros", "-" + zeros},
      {"largest unsigned 64-bit after zeros", zeros + "18446744073709551615"},
      {"one past it after zeros", zeros + "18446744073709551616"},
      {"smallest 64-bit after zeros", "-" + zeros + "9223372036854775808"},
      {"one below it after zeros", "-" + zeros + "9223372036854775809"},
      {"21 digits after zeros", zeros + "100000000000000000000"},
      {"2000 ones", Repeat("1", 2000)},
      {"309 digits, below the largest double, then zeros", LARGEST_DOUBLE + zeros},
      {"overflow halfway, rounded up", OVERFLOW_HALFWAY + zeros},
      {"just below the overflow halfway", OVERFLOW_HALFWAY.substr(0, 308) + "1" + zeros},
      {"overflow halfway with a late digit", OVERFLOW_HALFWAY + zeros + "1"},
      {"1 with 1000 zeros: overflows", "1" + zeros},
      {"halfway above 1, rounded to even", HALFWAY_ABOVE_ONE + zeros},
      {"halfway above 1 with a digit 1000 places later", HALFWAY_ABOVE_ONE + zeros + "1"},
      {"negative halfway with a late digit", "-" + HALFWAY_ABOVE_ONE + zeros + "1"},
      {"halfway above 1 with an exponent", HALFWAY_ABOVE_ONE + zeros + "1e0"},
      {"subnormal halfway", subnormal},
      {"subnormal halfway with a late digit", subnormal + zeros + "1"},
      {"subnormal halfway in exponent form", "0." + subnormal.substr(subnormal.find_first_not_of("0.")) + zeros + "1e-323"},
      {"fraction of 1000 zeros and a 1", "0." + zeros + "1"},
      {"fraction of 1000 zeros, a 1 and an exponent lifting it", "0." + zeros + "1e1001"},
      {"fraction far below the smallest double", "0." + Repeat("0", 5000) + "1"},
      {"negative fraction far below it", "-0." + Repeat("0", 5000) + "1"},
      {"exponent of 1000 digits", "1e" + zeros + "5"},
      {"huge exponent", "1e" + Repeat("9", 1000)},
      {"huge negative exponent", "1e-" + Repeat("9", 1000)},
      {"huge exponent on a zero", "0e" + Repeat("9", 1000)},
      {"long mantissa, huge negative exponent", Repeat("7", 1000) + "e-" + Repeat("9", 30)},
      {"a dot and no fraction", Repeat("1", 1000) + "."},
      {"upper-case exponent", Repeat("3", 2000) + "E-1900"},
      {"long number, exponent without digits", Repeat("1", 1000) + "e"},
      {"long number, exponent sign without digits", Repeat("1", 1000) + "e+"},
      {"minus, dot and zeros", "-." + zeros},
  };
}

// The body's root as Json::Reader leaves it, written so that every number
// shows its type and its every bit ("parse failed" when it refuses it).
inline std::string ReadAsJsonCpp(const std::string& text) {
  Json::Value root;
  if (!Json::Reader().parse(text.data(), text.data() + text.size(), root, false)) return "parse failed";
  std::string shown;
  std::vector<const Json::Value*> open{&root};
  while (!open.empty()) {
    const Json::Value* value = open.back();
    open.pop_back();
    switch (value->type()) {
      case Json::intValue: shown += "int " + std::to_string(value->asLargestInt()) + ";"; break;
      case Json::uintValue: shown += "uint " + std::to_string(value->asLargestUInt()) + ";"; break;
      case Json::realValue: {
        double number = value->asDouble();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        shown += "real " + std::to_string(bits) + ";";
        break;
      }
      case Json::arrayValue:
      case Json::objectValue:
        shown += value->isArray() ? "[" : "{";
        for (const Json::Value& item : *value) open.push_back(&item);
        if (value->isObject()) {
          for (const std::string& name : value->getMemberNames()) shown += name + ",";
        }
        break;
      default: shown += Json::FastWriter().write(*value); break;
    }
  }
  return shown;
}

// What the host's envelope reads from the body: the scan, then the reader
// on its shortened text.
inline std::string ReadAsTheHost(const std::string& text) {
  MessageJsonScan scan = ScanMessageJson(text);
  if (scan.verdict != MessageJsonVerdict::Readable) return "parse failed";
  return ReadAsJsonCpp(scan.shortened ? *scan.shortened : text);
}

}  // namespace json_number_cases
