#include "channel/message_json_scan.h"

#include "atl/decimal_text.h"

namespace {

// Json::Reader's largest integers have 20 digits; longer ones are doubles.
constexpr size_t MAX_INTEGER_DIGITS = 20;

enum class Token { ObjectBegin, ObjectEnd, ArrayBegin, ArrayEnd, String, Number, Word, Comma, Colon, Comment, End, Error };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The token reader of Json::Reader, step for step: where it stops, the
// reader stops too.
class Tokens {
 public:
  explicit Tokens(const std::string& text) : text_(text) {}

  Token Next(size_t& start) {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    start = at_;
    if (at_ == text_.size()) return Token::End;
    switch (text_[at_++]) {
      case '{': return Token::ObjectBegin;
      case '}': return Token::ObjectEnd;
      case '[': return Token::ArrayBegin;
      case ']': return Token::ArrayEnd;
      case ',': return Token::Comma;
      case ':': return Token::Colon;
      case '"': return ReadString() ? Token::String : Token::Error;
      case '/': return ReadComment() ? Token::Comment : Token::Error;
      case 't': return Match("rue") ? Token::Word : Token::Error;
      case 'f': return Match("alse") ? Token::Word : Token::Error;
      case 'n': return Match("ull") ? Token::Word : Token::Error;
      case '\0': return Token::End;  // the reader takes a NUL byte for the end
      case '-':
      case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
        ReadNumber();
        return Token::Number;
      default: return Token::Error;
    }
  }

  size_t At() const { return at_; }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  bool Match(const char* rest) {
    const std::string word(rest);
    if (text_.compare(at_, word.size(), word) != 0) return false;
    at_ += word.size();
    return true;
  }

  bool ReadString() {
    char c = '\0';
    while (at_ < text_.size()) {
      c = text_[at_++];
      if (c == '\\') {
        if (at_ < text_.size()) ++at_;
      } else if (c == '"') {
        break;
      }
    }
    return c == '"';
  }

  bool ReadComment() {
    char kind = at_ < text_.size() ? text_[at_++] : '\0';
    if (kind == '*') {
      // A star followed by a slash ends it; the star of the opening does not count.
      while (at_ + 1 < text_.size()) {
        char c = text_[at_++];
        if (c == '*' && text_[at_] == '/') break;
      }
      return at_ < text_.size() && text_[at_++] == '/';
    }
    if (kind != '/') return false;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '\n') break;
      if (c == '\r') {
        if (at_ < text_.size() && text_[at_] == '\n') ++at_;
        break;
      }
    }
    return true;
  }

  void SkipDigits() {
    while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
  }

  void ReadNumber() {
    SkipDigits();
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      SkipDigits();
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      SkipDigits();
    }
  }

  const std::string& text_;
  size_t at_ = 0;
};

// A short number token that Json::Reader reads as `token`; nothing when it
// refuses `token`. Digits alone are an integer when they fit 64 bits, and
// leading zeros do not change that.
std::optional<std::string> ShortNumberToken(const std::string& text, size_t start, size_t end) {
  const bool negative = text[start] == '-';
  size_t digits = negative ? start + 1 : start;
  size_t at = digits;
  while (at < end && IsDigit(text[at])) ++at;
  if (at == end) {
    while (digits < end && text[digits] == '0') ++digits;
    if (end - digits <= MAX_INTEGER_DIGITS) {
      std::string integer = negative ? "-" : "";
      return digits == end ? integer + "0" : integer + text.substr(digits, end - digits);
    }
  }
  return ShortDecimalText(std::string_view(text).substr(start, end - start));
}

}  // namespace

MessageJsonScan ScanMessageJson(const std::string& body, size_t maxItems, size_t maxDepth) {
  Tokens tokens(body);
  std::optional<std::string> shortened;
  size_t copied = 0;  // of the body into `shortened`
  size_t items = 0;
  size_t depth = 0;
  for (;;) {
    size_t start = 0;
    Token token = tokens.Next(start);
    switch (token) {
      case Token::Comment:
        continue;
      case Token::End:
      case Token::Error:
        return {MessageJsonVerdict::NotJson, std::nullopt};
      case Token::Comma:
      case Token::Colon:
        if (depth == 0) return {MessageJsonVerdict::NotJson, std::nullopt};
        continue;
      case Token::ObjectEnd:
      case Token::ArrayEnd:
        if (depth == 0) return {MessageJsonVerdict::NotJson, std::nullopt};
        --depth;
        break;
      case Token::ObjectBegin:
      case Token::ArrayBegin:
        if (++items > maxItems) return {MessageJsonVerdict::TooManyItems, std::nullopt};
        if (++depth > maxDepth) return {MessageJsonVerdict::TooDeep, std::nullopt};
        continue;
      case Token::Number:
        if (tokens.At() - start > MAX_PLAIN_NUMBER_TEXT) {
          std::optional<std::string> number = ShortNumberToken(body, start, tokens.At());
          if (!number) return {MessageJsonVerdict::NotJson, std::nullopt};
          if (!shortened) {
            shortened.emplace();
            shortened->reserve(body.size());
          }
          shortened->append(body, copied, start - copied);
          *shortened += *number;
          copied = tokens.At();
        }
        [[fallthrough]];
      case Token::String:
      case Token::Word:
        if (++items > maxItems) return {MessageJsonVerdict::TooManyItems, std::nullopt};
        break;
    }
    // The first value is whole: the reader reads no further.
    if (depth == 0) break;
  }
  if (shortened) shortened->append(body, copied, std::string::npos);
  return {MessageJsonVerdict::Readable, std::move(shortened)};
}
