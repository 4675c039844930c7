#pragma once
#include <windows.h>
#include <oaidl.h>

// The arguments of one raised event, built in declaration order and handed
// to sinks last-first, with by-reference values owned here.
class EventCall {
 public:
  EventCall() = default;
  EventCall(const EventCall&) = delete;
  EventCall& operator=(const EventCall&) = delete;
  ~EventCall();

  void AddDispatch(IDispatch* object);
  void AddString(const wchar_t* text);
  void AddLong(long value);
  void AddBool(VARIANT_BOOL value);
  void AddStringRef(const wchar_t* text);  // VARIANT* holding a BSTR
  void AddLongRef(long value);             // VARIANT* holding a VT_I4
  void AddEmptyRef();                      // VARIANT* holding nothing
  void AddCancel();                        // VARIANT_BOOL*
  void AddNewWindow();                     // IDispatch**

  DISPPARAMS Params();
  VARIANT_BOOL cancel = VARIANT_FALSE;
  IDispatch* newWindow = nullptr;  // owned: released with the call

 private:
  static constexpr int MAX = 8;
  VARIANT& Next();
  VARIANT& NextReferenced();
  VARIANT declared_[MAX] = {};
  VARIANT referenced_[MAX] = {};
  VARIANT reversed_[MAX] = {};
  int count_ = 0;
  int referencedCount_ = 0;
};
