#pragma once
#include <windows.h>
#include <oaidl.h>

#include "atl/event_params.h"

// One unpacked event argument; only the member of its kind is meaningful.
// An argument that is missing or of another type than declared is absent:
// null pointers, zero numbers, VARIANT_FALSE.
struct EventArgument {
  IDispatch* dispatch = nullptr;
  IDispatch** dispatchRef = nullptr;
  VARIANT* variant = nullptr;
  VARIANT_BOOL* boolRef = nullptr;
  BSTR text = nullptr;
  long number = 0;
  VARIANT_BOOL flag = VARIANT_FALSE;
};

inline constexpr std::size_t MAX_EVENT_ARGUMENTS = 8;

// Reads the dispatch arguments (held last-first) in declaration order.
// False when the event declares more arguments than can be held.
bool UnpackEventArguments(DISPPARAMS* params, const EventParams& declared, EventArgument* out);

// One row of a sink map: the event's arguments as the interface declares
// them and the call they become. The first row matching the control id, the
// interface and the dispatch id receives the event.
template <class T>
struct CSinkEntry {
  UINT controlId;
  const IID* iid;
  DISPID dispatchId;
  EventParams params;
  void (*call)(T& receiver, const EventArgument* arguments);
};

// A dispatch sink for one event interface of control `Id`. It shares its
// owner's reference count (IUnknown comes from the owner's COM object) and
// turns each event listed in `T::SinkMap()` into a call of its receiver;
// every other event is acknowledged with S_OK.
template <UINT Id, class T, const IID* EventIid>
class IDispEventImpl : public IDispatch {
 public:
  STDMETHOD(GetTypeInfoCount)(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID dispatchId, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                    UINT*) override {
    const CSinkEntry<T>* entry = FindEntry(dispatchId);
    if (entry == nullptr) return S_OK;
    EventArgument arguments[MAX_EVENT_ARGUMENTS];
    if (!UnpackEventArguments(params, entry->params, arguments)) return S_OK;
    entry->call(*static_cast<T*>(this), arguments);
    return S_OK;
  }

 private:
  static const CSinkEntry<T>* FindEntry(DISPID dispatchId) {
    for (const CSinkEntry<T>* entry = T::SinkMap(); entry->iid != nullptr; ++entry) {
      if (entry->controlId == Id && entry->dispatchId == dispatchId && ::IsEqualIID(*entry->iid, *EventIid))
        return entry;
    }
    return nullptr;
  }
};
