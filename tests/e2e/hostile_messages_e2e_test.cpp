// Nothing that arrives on the channel may end the host or disturb later
// exchanges: each hostile message is followed by a PING that must be answered.
#include <gtest/gtest.h>

#include "wine_host.h"

namespace {

struct HostileCase {
  std::string body;
  std::vector<std::string> expectedTypes;  // replies before the PONG, in order
};

std::vector<HostileCase> HostileCases() {
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  return {
      {"[]", {}},
      {"\"PING\"", {}},
      {"42", {}},
      {"null", {}},
      {"true", {}},
      {R"({"type":5})", {}},
      {R"({"type":null})", {}},
      {R"({"type":["PING"]})", {}},
      {R"({"type":{"PING":1}})", {}},
      {R"({"type":"PING","hostWindowId":"3"})", {"PONG"}},
      {R"({"type":"PING","hostWindowId":{"id":3}})", {"PONG"}},
      {R"({"type":"PING","hostWindowId":1.5})", {"PONG"}},
      {R"({"type":"PING","hostWindowId":4294967296})", {"PONG"}},
      {R"({"type":"PING","hostWindowId":-2147483649})", {"PONG"}},
      {R"({"type":"PING","hostWindowId":1e400})", {"DEBUG_LOG"}},  // out of range for the parser
      {R"({"type":"CHECK_VERSION"})", {}},
      {R"({"type":"CHECK_VERSION","hostVersion":7})", {}},
      {R"({"type":"CHECK_VERSION","hostVersion":["7.7.2.2"]})", {}},
      {R"({"type":"CHECK_VERSION","hostVersion":""})", {"OK"}},
      {R"({"type":"CHECK_VERSION","hostVersion":"99999999999.1.2.3"})", {"OK"}},
      {R"({"type":"OPTIONS","options":[1,2]})", {}},
      {R"({"type":"OPTIONS","options":"x"})", {}},
      {R"({"type":"OPTIONS","options":{"enable-dep":"yes","enable-atl-dep":[1]}})", {}},
      {R"({"type":"OPTIONS","options":{"autourl-list":"not a list","exclusion-list":{}}})", {}},
      {R"({"type":"CREATE","anchorColor":"red"})", {"CREATE_SUCCESS"}},
      {R"({"type":"CREATE","anchorColor":[1e300,-1,"x",null]})", {"CREATE_SUCCESS"}},
      {R"({"type":"GET_ENTERPRISE_SETTINGS","hostWindowId":1.5})", {"ENTERPRISE_SETTINGS"}},
      {R"({"type":"PING\u0000"})", {}},
      {deep, {"DEBUG_LOG"}},
      {"{\"type\":\"", {"DEBUG_LOG"}},
  };
}

TEST(HostileMessages, NoneEndsTheHostOrDisturbsTheNextExchange) {
  WinePrefix prefix("e2e");
  auto host = StartHost(prefix);
  ExpectReady(*host);
  int index = 0;
  for (const HostileCase& hostile : HostileCases()) {
    SCOPED_TRACE("case " + std::to_string(index) + ": " + hostile.body.substr(0, 80));
    ASSERT_TRUE(host->Send(hostile.body)) << "the host's input closed";
    auto before = MessagesBeforePong(*host, "after-" + std::to_string(index++));
    ASSERT_TRUE(before.has_value()) << "no PONG: the host stopped answering";
    std::vector<std::string> types;
    for (const Json::Value& message : *before) types.push_back(message["type"].asString());
    EXPECT_EQ(types, hostile.expectedTypes);
  }
  host->CloseInput();
  std::optional<int> code = host->Wait(std::chrono::seconds(30));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
}

}  // namespace
