/*
 * Unpacks the arguments of a dispatch event call into EventArgument slots, in declaration order
 * and by each argument's declared kind. UnpackEventArguments clears the slots and walks the
 * reversed rgvarg array. It hands each argument to ReadArgument, which unwraps a by-reference
 * variant and reads a pointer, string, number or flag. An argument of a type that does not fit
 * keeps its cleared default.
 */
#include "atl/disp_event_win.h"

#include <oleauto.h>

namespace {

// The variant a by-reference variant points at, or the argument itself.
VARIANT* Referenced(VARIANT* argument) {
  // Only one level is followed, so the result can itself be another by-reference variant.
  if (argument != nullptr && argument->vt == (VT_BYREF | VT_VARIANT)) return argument->pvarVal;
  return argument;
}

IDispatch* ReadDispatch(VARIANT* argument) {
  VARIANT* value = Referenced(argument);
  if (value == nullptr) return nullptr;
  if (value->vt == VT_DISPATCH) return value->pdispVal;
  // A by-reference dispatch gives the pointer it refers to, unless the reference itself is null.
  if (value->vt == (VT_BYREF | VT_DISPATCH) && value->ppdispVal != nullptr) return *value->ppdispVal;
  return nullptr;
}

BSTR ReadString(VARIANT* argument) {
  VARIANT* value = Referenced(argument);
  if (value == nullptr) return nullptr;
  if (value->vt == VT_BSTR) return value->bstrVal;
  if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal != nullptr) return *value->pbstrVal;
  return nullptr;
}

// Numbers and flags are converted as the type library would; a value that
// does not convert is absent.
bool ReadConverted(VARIANT* argument, VARTYPE type, VARIANT& converted) {
  VARIANT* value = Referenced(argument);
  // Arrays never convert to a number or flag.
  if (value == nullptr || (value->vt & VT_ARRAY) != 0) return false;
  // Converting an object would call into it: objects are never numbers here.
  VARTYPE base = value->vt & VT_TYPEMASK;
  if (base == VT_DISPATCH || base == VT_UNKNOWN || base == VT_VARIANT || base == VT_RECORD) return false;
  // A failed change leaves the slot at its default, so a VT_BSTR "12" becomes 12 for VT_I4 while
  // "abc" stays absent.
  return SUCCEEDED(::VariantChangeType(&converted, value, 0, type));
}

void ReadArgument(VARIANT* argument, EventParamKind kind, EventArgument& out) {
  switch (kind) {
    case EventParamKind::Dispatch:
      out.dispatch = ReadDispatch(argument);
      break;
    case EventParamKind::DispatchRef:
      // Reference kinds are taken only when the exact by-reference type was passed, with no
      // unwrapping or conversion, because the receiver writes through the pointer.
      if (argument->vt == (VT_BYREF | VT_DISPATCH)) out.dispatchRef = argument->ppdispVal;
      break;
    case EventParamKind::VariantRef:
      out.variant = Referenced(argument);
      break;
    case EventParamKind::BoolRef:
      if (argument->vt == (VT_BYREF | VT_BOOL)) out.boolRef = argument->pboolVal;
      break;
    case EventParamKind::String:
      out.text = ReadString(argument);
      break;
    case EventParamKind::Long: {
      // VariantChangeType needs an initialised destination.
      VARIANT converted;
      ::VariantInit(&converted);
      if (ReadConverted(argument, VT_I4, converted)) out.number = converted.lVal;
      break;
    }
    case EventParamKind::Bool: {
      VARIANT converted;
      ::VariantInit(&converted);
      if (ReadConverted(argument, VT_BOOL, converted)) out.flag = converted.boolVal;
      break;
    }
  }
}

}  // namespace

bool UnpackEventArguments(DISPPARAMS* params, const EventParams& declared, EventArgument* out) {
  // Rejected before any slot is written; the caller provides MAX_EVENT_ARGUMENTS slots.
  if (declared.count > MAX_EVENT_ARGUMENTS) return false;
  // Cleared first, so arguments the caller did not pass read as absent.
  for (std::size_t i = 0; i < declared.count; ++i) out[i] = EventArgument{};
  // With no arguments given, every declared slot stays absent and unpacking still succeeds.
  if (params == nullptr || params->rgvarg == nullptr) return true;
  std::size_t given = params->cArgs;
  // Fewer given than declared leaves the rest absent, and arguments beyond the declared count are
  // ignored.
  for (std::size_t i = 0; i < declared.count && i < given; ++i) {
    // The first declared argument is the last one in the array.
    VARIANT* argument = &params->rgvarg[given - 1 - i];
    ReadArgument(argument, declared.kinds[i], out[i]);
  }
  return true;
}
