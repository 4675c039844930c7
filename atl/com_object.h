#pragma once
#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <cstdint>
#include <new>

// One row of an object's interface table: the interface id and where that
// interface's vtable sits inside the object. A table ends with a null iid; its
// first row is also the object's identity (IUnknown).
struct CInterfaceEntry {
  const IID* iid;
  std::ptrdiff_t offset;
};

// The row for base `Interface` of class `Object`, answered for `iid`.
template <class Interface, class Object>
CInterfaceEntry InterfaceEntry(const IID& iid = __uuidof(Interface)) {
  // Any non-null address works for measuring a base's offset.
  constexpr std::intptr_t PROBE = 0x1000;
  Object* object = reinterpret_cast<Object*>(PROBE);
  Interface* base = static_cast<Interface*>(object);
  return CInterfaceEntry{&iid, reinterpret_cast<std::intptr_t>(base) - PROBE};
}

// Objects alive in this module; a server may not unload while it is raised.
inline long& ModuleLockCount() {
  static long count = 0;
  return count;
}

// Reference counting for objects that only ever live on one thread.
struct CComSingleThreadModel {
  static ULONG Increment(ULONG* value) { return ++*value; }
  static ULONG Decrement(ULONG* value) { return --*value; }
};

class CComObjectRootBase {
 public:
  // Looks `iid` up in `table` for the object at `object`; no reference is added.
  static HRESULT InternalQueryInterface(void* object, const CInterfaceEntry* table, REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (table == nullptr || table[0].iid == nullptr) return E_NOINTERFACE;
    char* base = static_cast<char*>(object);
    if (::IsEqualIID(iid, IID_IUnknown)) {
      *out = base + table[0].offset;
      return S_OK;
    }
    for (const CInterfaceEntry* entry = table; entry->iid != nullptr; ++entry) {
      if (::IsEqualIID(iid, *entry->iid)) {
        *out = base + entry->offset;
        return S_OK;
      }
    }
    return E_NOINTERFACE;
  }
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
 public:
  ULONG InternalAddRef() { return ThreadModel::Increment(&refCount_); }
  ULONG InternalRelease() { return ThreadModel::Decrement(&refCount_); }
  ULONG RefCount() const { return refCount_; }

 private:
  ULONG refCount_ = 0;
};

// The concrete COM object around `Base`: supplies the three IUnknown
// operations from Base's interface table (`static const CInterfaceEntry*
// InterfaceTable()`) and deletes itself with its last reference.
template <class Base>
class CComObject final : public Base {
 public:
  template <class... Args>
  explicit CComObject(Args&&... args) : Base(static_cast<Args&&>(args)...) {
    ++ModuleLockCount();
  }
  ~CComObject() {
    this->FinalRelease();
    --ModuleLockCount();
  }

  // Creates an object with a reference count of 0, as a new COM object
  // is handed out before anyone has queried it.
  template <class... Args>
  static HRESULT CreateInstance(CComObject** out, Args&&... args) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    auto* object = new (std::nothrow) CComObject(static_cast<Args&&>(args)...);
    if (object == nullptr) return E_OUTOFMEMORY;
    // FinalConstruct may hand itself out and release it again.
    object->InternalAddRef();
    HRESULT result = object->FinalConstruct();
    object->InternalRelease();
    if (FAILED(result)) {
      delete object;
      return result;
    }
    *out = object;
    return S_OK;
  }

  STDMETHOD(QueryInterface)(REFIID iid, void** out) override {
    HRESULT result = CComObjectRootBase::InternalQueryInterface(static_cast<Base*>(this), Base::InterfaceTable(), iid, out);
    if (SUCCEEDED(result)) AddRef();
    return result;
  }
  STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override {
    ULONG count = this->InternalRelease();
    if (count == 0) delete this;
    return count;
  }
};
