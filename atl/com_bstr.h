/*
 * Wraps one BSTR with sole ownership, freeing it on destruction, on reassignment and before its
 * slot is handed out for an output parameter. Copying is removed, so only moves transfer the
 * string and the source is left null.
 */
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>

// Owns one BSTR. A null BSTR is the empty string by COM convention.
class CComBSTR {
 public:
  CComBSTR() = default;
  explicit CComBSTR(const wchar_t* text) : text_(text != nullptr ? ::SysAllocString(text) : nullptr) {}
  // The length form keeps embedded null characters; an empty wstring yields an allocated empty
  // BSTR rather than null.
  explicit CComBSTR(const std::wstring& text)
      : text_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  CComBSTR(CComBSTR&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  CComBSTR& operator=(CComBSTR&& other) noexcept {
    if (this != &other) Attach(other.Detach());
    return *this;
  }
  CComBSTR(const CComBSTR&) = delete;
  CComBSTR& operator=(const CComBSTR&) = delete;
  ~CComBSTR() { Free(); }

  BSTR Get() const { return text_; }
  // Frees the current string first, so a callee that fills the slot cannot leak the old one.
  BSTR* Receive() {
    Free();
    return &text_;
  }
  void Attach(BSTR text) {
    Free();
    text_ = text;
  }
  // Ownership passes to the caller, who must free the returned string.
  BSTR Detach() { return std::exchange(text_, nullptr); }
  void Free() {
    if (text_ != nullptr) ::SysFreeString(text_);
    text_ = nullptr;
  }
  // SysStringLen returns 0 for a null BSTR, so an empty wrapper has length 0.
  UINT Length() const { return ::SysStringLen(text_); }
  std::wstring ToString() const { return text_ == nullptr ? std::wstring() : std::wstring(text_, Length()); }

 private:
  BSTR text_ = nullptr;
};

// The text of a BSTR that may be null.
inline std::wstring BstrToString(BSTR text) {
  return text == nullptr ? std::wstring() : std::wstring(text, ::SysStringLen(text));
}
