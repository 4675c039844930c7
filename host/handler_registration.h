#pragma once
#include <functional>

// A process-wide handler that is added at most once. A failed attempt leaves
// nothing registered, so the next call tries again. The handle is never
// cleared: the handler stays for the life of the process.
class HandlerRegistration {
 public:
  // `add` adds the handler and returns its handle, or null on failure.
  void AddOnce(const std::function<void*()>& add) {
    if (handle_ == nullptr) handle_ = add();
  }
  bool IsAdded() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};
