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

// The parameter kinds of one event, in declaration order: what the sink
// needs to unpack its arguments without the type library.
struct EventParams {
  std::size_t count = 0;
  const EventParamKind* kinds = nullptr;
};

template <std::size_t N>
constexpr EventParams ParamsOf(const EventParamKind (&kinds)[N]) {
  return EventParams{N, kinds};
}
constexpr EventParams NO_PARAMS{};
