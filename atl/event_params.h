#pragma once
#include <cstddef>

// How one event argument is passed, as a dispatch interface declares it.
enum class EventParamKind {
  Dispatch,     // IDispatch*
  DispatchRef,  // IDispatch** (written back by the receiver)
  VariantRef,   // VARIANT*
  BoolRef,      // VARIANT_BOOL* (written back by the receiver)
  String,       // BSTR
  Long,         // long, DWORD
  Bool,         // VARIANT_BOOL
};

// The parameter kinds of one event, in declaration order.
struct EventParams {
  int dispatchId;
  std::size_t count;
  const EventParamKind* kinds;
};

// The DWebBrowserEvents2 events, written out by hand in place of reading the
// type library; null for a dispatch id that is not listed.
const EventParams* FindWebBrowserEventParams(int dispatchId);
