#include "host/dep_decision.h"

#include <gtest/gtest.h>

#include <string>

#include "host/handler_registration.h"

namespace {

struct DecisionCase {
  uint32_t systemPolicy;
  bool permanent;
  bool enableDep;
  bool enableAtlDep;
  bool installsHandler;
  bool sets;
  uint32_t flags;
};

std::string Describe(const DecisionCase& c) {
  return "policy " + std::to_string(c.systemPolicy) + (c.permanent ? " permanent" : " changeable") +
         (c.enableDep ? " dep" : " no-dep") + (c.enableAtlDep ? " atl-dep" : " no-atl-dep");
}

TEST(DepDecision, FollowsTheTableForEveryPolicyAndSwitch) {
  std::vector<DecisionCase> cases;
  for (uint32_t policy = 0; policy <= 3; ++policy) {
    for (bool permanent : {false, true}) {
      bool fixed = policy == SYSTEM_DEP_ALWAYS_OFF || policy == SYSTEM_DEP_ALWAYS_ON || permanent;
      // Thunks must keep working: our own handler where the state is fixed,
      // the system's emulation (DEP on, emulation kept) where it is not.
      if (fixed) {
        cases.push_back({policy, permanent, true, true, true, false, 0});
        cases.push_back({policy, permanent, false, true, true, false, 0});
      } else {
        cases.push_back({policy, permanent, true, true, false, true, 1});
        cases.push_back({policy, permanent, false, true, false, true, 0});
      }
      // Thunks need not work: the system is asked to stop emulating them.
      cases.push_back({policy, permanent, true, false, false, true, 3});
      cases.push_back({policy, permanent, false, false, false, true, 0});
    }
  }
  ASSERT_EQ(cases.size(), 32u);
  for (const DecisionCase& c : cases) {
    DepAction action = DecideDepAction(c.systemPolicy, c.permanent, c.enableDep, c.enableAtlDep);
    EXPECT_EQ(action.installThunkHandler, c.installsHandler) << Describe(c);
    EXPECT_EQ(action.setProcessPolicy, c.sets) << Describe(c);
    EXPECT_EQ(action.flags, c.flags) << Describe(c);
  }
}

TEST(HandlerRegistration, AddsOnceAndRetriesAfterAFailure) {
  HandlerRegistration registration;
  int calls = 0;
  int token = 0;
  void* result = nullptr;
  auto add = [&]() -> void* {
    ++calls;
    return result;
  };
  registration.AddOnce(add);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(registration.IsAdded());

  result = &token;
  registration.AddOnce(add);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(registration.IsAdded());

  registration.AddOnce(add);
  registration.AddOnce(add);
  EXPECT_EQ(calls, 2);
}

}  // namespace
