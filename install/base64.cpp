#include "install/base64.h"

extern "C" {
#include <b64/cdecode.h>
}

#include <climits>

namespace {

bool IsBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string DecodeBase64(const std::string& text) {
  // Only alphabet characters reach the decoder: its own table reads one entry
  // past its end for "{" and gives "=" a meaning of its own.
  std::string counted;
  counted.reserve(text.size());
  for (char c : text) {
    if (IsBase64Character(c)) counted += c;
  }
  if (counted.size() > static_cast<size_t>(INT_MAX)) return std::string();
  // The decoder stores the pending partial byte one place past what it
  // returns, so the buffer gets one spare byte.
  std::string decoded(counted.size() * 3 / 4 + 1, '\0');
  base64_decodestate state;
  base64_init_decodestate(&state);
  int length = base64_decode_block(counted.data(), static_cast<int>(counted.size()), decoded.data(), &state);
  decoded.resize(static_cast<size_t>(length));
  return decoded;
}
