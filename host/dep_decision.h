#pragma once
#include <cstdint>

// Flags for SetProcessDEPPolicy.
inline constexpr uint32_t DEP_FLAGS_OFF = 0;
inline constexpr uint32_t DEP_FLAG_ENABLE = 1;
inline constexpr uint32_t DEP_FLAG_DISABLE_ATL_THUNK_EMULATION = 2;

// System DEP policies as GetSystemDEPPolicy reports them.
inline constexpr uint32_t SYSTEM_DEP_ALWAYS_OFF = 0;
inline constexpr uint32_t SYSTEM_DEP_ALWAYS_ON = 1;
inline constexpr uint32_t SYSTEM_DEP_OPT_IN = 2;
inline constexpr uint32_t SYSTEM_DEP_OPT_OUT = 3;

// What to do about the process's DEP state: either keep thunks working with
// our own handler (the state cannot be changed), or set the state.
struct DepAction {
  bool installThunkHandler = false;
  bool setProcessPolicy = false;
  uint32_t flags = DEP_FLAGS_OFF;
};

// The process's DEP state is fixed when the system policy is always off or
// always on, or when the process reports it permanent.
DepAction DecideDepAction(uint32_t systemPolicy, bool permanent, bool enableDep, bool enableAtlDep);
