/*
 * Holds up to eight VARIANT arguments of one dispatch call and owns what they hold. Each Add
 * method appends one argument in declaration order through Next; the by-reference adders keep the
 * value in referenced_ and append a VT_BYREF | VT_VARIANT pointing at it. Params then copies the
 * arguments reversed for IDispatch::Invoke, and the destructor clears both arrays and releases
 * newWindow.
 */
#include "event_call.h"

#include <oleauto.h>

EventCall::~EventCall() {
  // Clearing declared_ frees the BSTRs and dispatch references added by value; by-reference
  // entries own nothing, and their targets are cleared through referenced_.
  for (int i = 0; i < count_; ++i) ::VariantClear(&declared_[i]);
  for (int i = 0; i < referencedCount_; ++i) ::VariantClear(&referenced_[i]);
  if (newWindow != nullptr) newWindow->Release();
}

VARIANT& EventCall::Next() {
  VARIANT& value = declared_[count_++];
  ::VariantInit(&value);
  return value;
}

VARIANT& EventCall::NextReferenced() {
  VARIANT& value = referenced_[referencedCount_++];
  ::VariantInit(&value);
  // The referenced slot is filled first and the argument slot that points to it is appended after
  // it.
  VARIANT& argument = Next();
  argument.vt = VT_BYREF | VT_VARIANT;
  argument.pvarVal = &value;
  return value;
}

void EventCall::AddDispatch(IDispatch* object) {
  VARIANT& value = Next();
  value.vt = VT_DISPATCH;
  value.pdispVal = object;
  if (object != nullptr) object->AddRef();
}

void EventCall::AddString(const wchar_t* text) {
  VARIANT& value = Next();
  value.vt = VT_BSTR;
  value.bstrVal = text != nullptr ? ::SysAllocString(text) : nullptr;
}

void EventCall::AddLong(long number) {
  VARIANT& value = Next();
  value.vt = VT_I4;
  value.lVal = number;
}

void EventCall::AddBool(VARIANT_BOOL flag) {
  VARIANT& value = Next();
  value.vt = VT_BOOL;
  value.boolVal = flag;
}

void EventCall::AddStringRef(const wchar_t* text) {
  VARIANT& value = NextReferenced();
  value.vt = VT_BSTR;
  value.bstrVal = text != nullptr ? ::SysAllocString(text) : nullptr;
}

void EventCall::AddLongRef(long number) {
  VARIANT& value = NextReferenced();
  value.vt = VT_I4;
  value.lVal = number;
}

void EventCall::AddEmptyRef() { NextReferenced(); }

void EventCall::AddCancel() {
  VARIANT& value = Next();
  value.vt = VT_BYREF | VT_BOOL;
  // Points into this object, so a sink writing the flag is seen in `cancel` once Invoke returns.
  value.pboolVal = &cancel;
}

void EventCall::AddNewWindow() {
  VARIANT& value = Next();
  value.vt = VT_BYREF | VT_DISPATCH;
  // A sink can store an IDispatch into newWindow; the destructor releases it unless the caller
  // took it and set the field to null.
  value.ppdispVal = &newWindow;
}

DISPPARAMS EventCall::Params() {
  // Sinks read the arguments last-first; the by-reference ones still point
  // at what this call owns. The copies are shallow and never cleared.
  for (int i = 0; i < count_; ++i) reversed_[i] = declared_[count_ - 1 - i];
  DISPPARAMS params = {};
  params.rgvarg = count_ > 0 ? reversed_ : nullptr;
  params.cArgs = static_cast<UINT>(count_);
  return params;
}
