#pragma once
#include <utility>

// Owns one system resource and releases it once. `Traits` names the type
// (`Type`), the value that owns nothing (`Invalid()`), which values own
// something (`IsValid`), and how to release one (`Close`).
template <typename Traits>
class CUniqueResource {
 public:
  using Type = typename Traits::Type;

  CUniqueResource() = default;
  explicit CUniqueResource(Type value) : value_(value) {}
  ~CUniqueResource() { Close(); }
  CUniqueResource(CUniqueResource&& other) noexcept : value_(other.Detach()) {}
  CUniqueResource& operator=(CUniqueResource&& other) noexcept {
    if (this != &other) Attach(other.Detach());
    return *this;
  }
  CUniqueResource(const CUniqueResource&) = delete;
  CUniqueResource& operator=(const CUniqueResource&) = delete;

  Type Get() const { return value_; }
  bool IsValid() const { return Traits::IsValid(value_); }
  explicit operator bool() const { return IsValid(); }
  void Attach(Type value) {
    Close();
    value_ = value;
  }
  Type Detach() { return std::exchange(value_, Traits::Invalid()); }
  // For a call that hands the resource out through a pointer.
  Type* Receive() {
    Close();
    return &value_;
  }
  void Close() {
    if (IsValid()) Traits::Close(value_);
    value_ = Traits::Invalid();
  }

 private:
  Type value_ = Traits::Invalid();
};
