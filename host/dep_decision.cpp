/*
 * Chooses the DEP action from the system policy, the permanent flag and the two switches, without
 * any platform call.
 */
#include "host/dep_decision.h"

DepAction DecideDepAction(uint32_t systemPolicy, bool permanent, bool enableDep, bool enableAtlDep) {
  bool stateIsFixed = systemPolicy == SYSTEM_DEP_ALWAYS_OFF || systemPolicy == SYSTEM_DEP_ALWAYS_ON || permanent;
  DepAction action;
  // Example: system policy 1 with enableAtlDep gives only the thunk handler; a fixed state with
  // enableAtlDep false falls through to setting the policy.
  if (stateIsFixed && enableAtlDep) {
    action.installThunkHandler = true;
    return action;
  }
  action.setProcessPolicy = true;
  if (!enableDep) {
    action.flags = DEP_FLAGS_OFF;
  } else if (enableAtlDep) {
    // The system keeps emulating thunks for us.
    action.flags = DEP_FLAG_ENABLE;
  } else {
    action.flags = DEP_FLAG_ENABLE | DEP_FLAG_DISABLE_ATL_THUNK_EMULATION;
  }
  return action;
}
