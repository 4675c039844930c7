#pragma once
#include <cstddef>
#include <optional>
#include <string>

// What one message may hold. The largest real ones are an "OPTIONS" with two
// lists of 30,000 patterns and an "UPGRADE" with one long string; every
// message nests a few levels. JsonCpp spends about a hundred bytes on each
// value, so a frame of small values would cost fifty times its size.
inline constexpr size_t MAX_MESSAGE_ITEMS = 65536;  // values and member names
inline constexpr size_t MAX_MESSAGE_DEPTH = 64;     // the outermost container counts as one

enum class MessageJsonVerdict {
  Readable,      // hand the text to Json::Reader
  NotJson,       // Json::Reader would refuse it too
  TooManyItems,  // more than MAX_MESSAGE_ITEMS values and member names
  TooDeep,       // containers nested deeper than MAX_MESSAGE_DEPTH
};

struct MessageJsonScan {
  MessageJsonVerdict verdict;
  // The body with every number longer than MAX_PLAIN_NUMBER_TEXT written
  // short, when it has any: Json::Reader reads the same values from it.
  std::optional<std::string> shortened;
};

// One linear pass over a received body, reading its tokens exactly as
// Json::Reader (default features) does, up to the end of the first value:
// what follows is ignored there too. Builds no tree. A long number is
// rewritten so that Json::Reader decides it as it would have (an integer
// when it fits 64 bits, else a double, refused beyond a double's range)
// without handing the C runtime's conversion more than a few hundred digits;
// a long one that Json::Reader would refuse makes the body NotJson.
MessageJsonScan ScanMessageJson(const std::string& body, size_t maxItems = MAX_MESSAGE_ITEMS,
                                size_t maxDepth = MAX_MESSAGE_DEPTH);
