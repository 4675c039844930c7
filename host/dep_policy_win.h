#pragma once
#include <windows.h>

// The platform functions behind the DEP decision. The DEP functions are
// looked up at run time (older systems lack them); tests put recording ones
// in their place.
struct DepFunctions {
  using GetProcessDepPolicyFn = BOOL(WINAPI*)(HANDLE process, DWORD* flags, BOOL* permanent);
  using GetSystemDepPolicyFn = int(WINAPI*)();
  using SetProcessDepPolicyFn = BOOL(WINAPI*)(DWORD flags);

  GetProcessDepPolicyFn getProcessDepPolicy = nullptr;
  GetSystemDepPolicyFn getSystemDepPolicy = nullptr;
  SetProcessDepPolicyFn setProcessDepPolicy = nullptr;
  void (*installThunkHandler)() = nullptr;
};

// Takes the DEP decision with the given functions; does nothing when one of
// the three DEP functions is missing.
void ApplyDepPolicyWith(const DepFunctions& functions, bool enableDep, bool enableAtlDep);
