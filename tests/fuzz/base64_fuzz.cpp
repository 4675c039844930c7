// Base64: any text decodes to floor(6n/8) bytes for its n alphabet
// characters, and bytes encoded with the standard alphabet, with padding,
// line breaks and other skipped characters strewn in, decode to themselves.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "install/base64.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Encode(const std::string& bytes) {
  std::string text;
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                     static_cast<uint8_t>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text += ALPHABET[group >> shift & 0x3F];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    text += ALPHABET[group >> 18 & 0x3F];
    text += ALPHABET[group >> 12 & 0x3F];
    text += rest == 2 ? ALPHABET[group >> 6 & 0x3F] : '=';
    text += '=';
  }
  return text;
}

bool InAlphabet(char c) { return c != '\0' && std::string(ALPHABET).find(c) != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    std::string text = input.ConsumeRemainingBytesAsString();
    size_t counted = 0;
    for (char c : text) counted += InAlphabet(c) ? 1 : 0;
    FuzzCheck(DecodeBase64(text).size() == counted * 6 / 8, "floor(6n/8) bytes");
    return 0;
  }
  std::string junk = input.ConsumeRandomLengthString(8);
  for (char& c : junk) {
    static const char SKIPPED[] = "=\r\n \t-_.{}~\x80\xff";
    c = SKIPPED[static_cast<uint8_t>(c) % (sizeof SKIPPED - 1)];
  }
  std::string bytes = input.ConsumeRemainingBytesAsString();
  std::string text = Encode(bytes);
  // The skipped characters go in at evenly spread places.
  if (!junk.empty()) {
    std::string strewn;
    for (size_t i = 0; i < text.size(); ++i) {
      if (i % (junk.size() + 1) == 0) strewn += junk[i % junk.size()];
      strewn += text[i];
    }
    text = strewn + junk;
  }
  FuzzCheck(DecodeBase64(text) == bytes, "encoded bytes decode to themselves");
  return 0;
}
