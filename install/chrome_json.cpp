#include "install/chrome_json.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "atl/decimal_text.h"
#include "atl/text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class ChromeJsonReader {
 public:
  ChromeJsonReader(const std::string& text, size_t maxItems) : text_(text), itemsLeft_(maxItems) {}

  std::optional<Json::Value> Read() {
    static const std::string BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    if (text_.compare(0, BYTE_ORDER_MARK.size(), BYTE_ORDER_MARK) == 0) at_ = BYTE_ORDER_MARK.size();
    Json::Value value;
    if (!SkipBlanks() || !ReadValue(value, 0) || !SkipBlanks() || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  bool AtEnd() const { return at_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }

  // Blanks and comments; false on a comment that is not closed or not one.
  bool SkipBlanks() {
    while (!AtEnd()) {
      char c = text_[at_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++at_;
      } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
        at_ = text_.find('\n', at_);  // a carriage return alone does not end it
        if (at_ == std::string::npos) at_ = text_.size();
      } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
        // The opening star may close it too: "/*/" is a whole comment to Chrome.
        size_t end = text_.find("*/", at_ + 1);
        if (end == std::string::npos) return false;
        at_ = end + 2;
      } else if (c == '/') {
        return false;
      } else {
        return true;
      }
    }
    return true;
  }

  bool ReadValue(Json::Value& value, int depth) {
    if (itemsLeft_ == 0) return false;
    --itemsLeft_;
    switch (Peek()) {
      case '{':
        return ReadObject(value, depth + 1);
      case '[':
        return ReadArray(value, depth + 1);
      case '"': {
        std::string text;
        if (!ReadString(text)) return false;
        value = Json::Value(text);
        return true;
      }
      case 't':
        value = true;
        return ReadWord("true");
      case 'f':
        value = false;
        return ReadWord("false");
      case 'n':
        value = Json::Value();
        return ReadWord("null");
      default:
        return ReadNumber(value);
    }
  }

  bool ReadWord(const char* word) {
    std::string expected(word);
    if (text_.compare(at_, expected.size(), expected) != 0) return false;
    at_ += expected.size();
    return true;
  }

  // The items of an object or an array up to `closing`, separated by
  // commas, with none after the last.
  template <typename ReadItem>
  bool ReadItems(char closing, ReadItem readItem) {
    ++at_;
    if (!SkipBlanks()) return false;
    if (Peek() != closing) {
      for (;;) {
        if (!readItem() || !SkipBlanks()) return false;
        if (Peek() != ',') break;
        ++at_;
        if (!SkipBlanks()) return false;
      }
    }
    if (Peek() != closing) return false;
    ++at_;
    return true;
  }

  bool ReadObject(Json::Value& value, int depth) {
    if (depth > CHROME_JSON_MAX_DEPTH) return false;
    value = Json::Value(Json::objectValue);
    return ReadItems('}', [&] {
      std::string name;
      Json::Value member;
      if (itemsLeft_ == 0) return false;
      --itemsLeft_;
      if (Peek() != '"' || !ReadString(name) || !SkipBlanks() || Peek() != ':') return false;
      ++at_;
      if (!SkipBlanks() || !ReadValue(member, depth)) return false;
      value[name] = std::move(member);  // a repeated name: the last one counts
      return true;
    });
  }

  bool ReadArray(Json::Value& value, int depth) {
    if (depth > CHROME_JSON_MAX_DEPTH) return false;
    value = Json::Value(Json::arrayValue);
    return ReadItems(']', [&] {
      Json::Value element;
      if (!ReadValue(element, depth)) return false;
      value.append(std::move(element));
      return true;
    });
  }

  // By the JSON grammar; a value beyond a double's range is refused.
  bool ReadNumber(Json::Value& value) {
    size_t start = at_;
    if (Peek() == '-') ++at_;
    if (Peek() == '0') {
      ++at_;
    } else if (IsDigit(Peek())) {
      while (IsDigit(Peek())) ++at_;
    } else {
      return false;
    }
    if (Peek() == '.') {
      ++at_;
      if (!IsDigit(Peek())) return false;
      while (IsDigit(Peek())) ++at_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (!IsDigit(Peek())) return false;
      while (IsDigit(Peek())) ++at_;
    }
    // The C runtime's strtod may be quadratic in the digits: a long number
    // reaches it shortened to the digits that decide its double.
    std::string_view token = std::string_view(text_).substr(start, at_ - start);
    std::optional<std::string> shortText;
    if (token.size() > MAX_PLAIN_NUMBER_TEXT) shortText = ShortDecimalText(token);
    double number = std::strtod(shortText ? shortText->c_str() : std::string(token).c_str(), nullptr);
    if (std::isinf(number)) return false;
    value = number;
    return true;
  }

  // `count` hex digits as a number; -1 when they are not all there.
  long ReadHexDigits(size_t count) {
    if (at_ + count > text_.size()) return -1;
    long result = 0;
    for (size_t i = 0; i < count; ++i) {
      int digit = HexDigit(text_[at_ + i]);
      if (digit < 0) return -1;
      result = result * 16 + digit;
    }
    at_ += count;
    return result;
  }

  bool ReadEscape(std::string& out) {
    char c = Peek();
    ++at_;
    static const std::string SIMPLE = "\"\\/bfnrt";
    static const std::string MEANING = "\"\\/\b\f\n\r\t";
    size_t simple = SIMPLE.find(c);
    if (c != '\0' && simple != std::string::npos) {
      out += MEANING[simple];
      return true;
    }
    if (c == 'x') {
      long unit = ReadHexDigits(2);
      if (unit < 0) return false;
      AppendUtf8(out, static_cast<char32_t>(unit));
      return true;
    }
    if (c != 'u') return false;
    long unit = ReadHexDigits(4);
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (!ReadWord("\\u")) return false;
      long low = ReadHexDigits(4);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, static_cast<char32_t>(unit));
    return true;
  }

  bool ReadString(std::string& out) {
    ++at_;
    while (!AtEnd()) {
      char c = text_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c == '\\') {
        ++at_;
        if (!ReadEscape(out)) return false;
        continue;
      }
      // Raw line breaks are taken, as Chrome takes them; other controls are not.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r') return false;
      Utf8Step step = ReadUtf8At(text_, at_);
      if (!step.wellFormed) return false;
      out.append(text_, at_, step.length);
      at_ += step.length;
    }
    return false;
  }

  const std::string& text_;
  size_t at_ = 0;
  size_t itemsLeft_;
};

}  // namespace

std::optional<Json::Value> ParseChromeJson(const std::string& text, size_t maxItems) {
  try {
    return ChromeJsonReader(text, maxItems).Read();
  } catch (const std::exception&) {
    // Only running out of memory could get here.
    return std::nullopt;
  }
}
