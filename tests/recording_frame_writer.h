#pragma once
// Keeps every frame the envelope writes, for tests that look at them.
#include <json/json.h>

#include <string>
#include <vector>

#include "channel/native_messaging_helper.h"

class RecordingWriter : public IFrameWriter {
 public:
  bool WriteFrame(const std::string& body) override {
    frames.push_back(body);
    return true;
  }
  Json::Value Parsed(size_t i) const {
    Json::Value v;
    Json::Reader().parse(frames.at(i), v);
    return v;
  }
  std::vector<std::string> frames;
};
