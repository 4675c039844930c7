/*
 * Applies the DEP switches to the process. ApplyDepPolicy looks up the three DEP functions in
 * kernel32 at run time and passes them, with the thunk handler, to ApplyDepPolicyWith. That
 * function queries the system and process policies, asks DecideDepAction, and carries out what it
 * chose.
 */
#include "host/dep_policy.h"

#include "atl/library.h"
#include "host/dep_decision.h"
#include "host/dep_policy_win.h"
#include "host/thunk_handler_win.h"

void ApplyDepPolicyWith(const DepFunctions& functions, bool enableDep, bool enableAtlDep) {
  if (functions.getProcessDepPolicy == nullptr || functions.getSystemDepPolicy == nullptr ||
      functions.setProcessDepPolicy == nullptr)
    return;
  // A negative policy, once cast to unsigned, matches none of the four constants and counts as not
  // fixed.
  int systemPolicy = functions.getSystemDepPolicy();
  DWORD flags = 0;
  BOOL permanent = FALSE;
  // Only the permanent indication matters; a failed query leaves it false.
  functions.getProcessDepPolicy(::GetCurrentProcess(), &flags, &permanent);
  DepAction action = DecideDepAction(static_cast<uint32_t>(systemPolicy), permanent != FALSE, enableDep, enableAtlDep);
  // Without a thunk handler, a fixed state is left as it is.
  if (action.installThunkHandler && functions.installThunkHandler != nullptr) functions.installThunkHandler();
  // The result of setting the policy is not checked.
  if (action.setProcessPolicy) functions.setProcessDepPolicy(action.flags);
}

void ApplyDepPolicy(bool enableDep, bool enableAtlDep) {
  // Kernel32 is in every process for its whole life: no reference needed.
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  DepFunctions functions;
  functions.getProcessDepPolicy = FindExport<DepFunctions::GetProcessDepPolicyFn>(kernel, "GetProcessDEPPolicy");
  functions.getSystemDepPolicy = FindExport<DepFunctions::GetSystemDepPolicyFn>(kernel, "GetSystemDEPPolicy");
  functions.setProcessDepPolicy = FindExport<DepFunctions::SetProcessDepPolicyFn>(kernel, "SetProcessDEPPolicy");
  // The only member not looked up in kernel32.
  functions.installThunkHandler = InstallThunkHandler;
  ApplyDepPolicyWith(functions, enableDep, enableAtlDep);
}
