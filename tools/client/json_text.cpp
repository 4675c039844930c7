#include "json_text.h"

#include <memory>

bool ParseJsonText(const std::string& text, Json::Value& value) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

Json::Value JsonOrNull(const std::string& text) {
  Json::Value value;
  return ParseJsonText(text, value) ? value : Json::Value();
}

std::string CompactJson(const Json::Value& value, bool utf8) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  if (utf8) builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}
