#pragma once
#include <windows.h>
#include <unknwn.h>

#include <utility>

// A counted interface pointer: holds one reference and releases it once.
template <class T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(T* pointer) : p_(pointer) {  // NOLINT: converting, as an interface pointer is used
    if (p_ != nullptr) p_->AddRef();
  }
  CComPtr(const CComPtr& other) : CComPtr(other.p_) {}
  CComPtr(CComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~CComPtr() { Release(); }

  CComPtr& operator=(T* pointer) {
    if (pointer != nullptr) pointer->AddRef();
    T* old = std::exchange(p_, pointer);
    if (old != nullptr) old->Release();
    return *this;
  }
  CComPtr& operator=(const CComPtr& other) { return *this = other.p_; }
  CComPtr& operator=(CComPtr&& other) noexcept {
    if (this != &other) {
      Release();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  operator T*() const { return p_; }  // NOLINT: passes where a raw interface pointer is expected
  explicit operator bool() const { return p_ != nullptr; }

  // Releases what is held and hands out the slot for an output parameter.
  T** Receive() {
    Release();
    return &p_;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

  void Release() {
    if (T* old = std::exchange(p_, nullptr)) old->Release();
  }
  // Takes over a reference that the caller already owns.
  void Attach(T* pointer) {
    Release();
    p_ = pointer;
  }
  T* Detach() { return std::exchange(p_, nullptr); }
  // Gives the caller its own reference.
  HRESULT CopyTo(T** out) const {
    if (out == nullptr) return E_POINTER;
    *out = p_;
    if (p_ != nullptr) p_->AddRef();
    return S_OK;
  }

  template <class Q>
  HRESULT QueryInterface(Q** out) const {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (p_ == nullptr) return E_POINTER;
    return p_->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(out));
  }

 private:
  T* p_ = nullptr;
};

// Queries `source` for Q; an empty pointer when it lacks it or is null.
template <class Q, class T>
CComPtr<Q> QueryAs(T* source) {
  CComPtr<Q> result;
  if (source != nullptr) source->QueryInterface(__uuidof(Q), result.ReceiveVoid());
  return result;
}

// Two interface pointers belong to one COM object when their IUnknowns match.
inline bool IsSameObject(IUnknown* first, IUnknown* second) {
  if (first == nullptr || second == nullptr) return false;
  CComPtr<IUnknown> a = QueryAs<IUnknown>(first);
  CComPtr<IUnknown> b = QueryAs<IUnknown>(second);
  return a && a.Get() == b.Get();
}
