#pragma once
#include <windows.h>
#include <oleauto.h>

#include <optional>
#include <string>

// Owns one VARIANT and clears it once.
class CComVariant : public VARIANT {
 public:
  CComVariant() { ::VariantInit(this); }
  ~CComVariant() { ::VariantClear(this); }
  CComVariant(const CComVariant&) = delete;
  CComVariant& operator=(const CComVariant&) = delete;

  // A VT_BSTR copy of `text`; false when the copy cannot be allocated.
  bool SetString(const wchar_t* text) {
    Clear();
    BSTR copy = ::SysAllocString(text != nullptr ? text : L"");
    if (copy == nullptr) return false;
    vt = VT_BSTR;
    bstrVal = copy;
    return true;
  }
  void SetLong(long value) {
    Clear();
    vt = VT_I4;
    lVal = value;
  }
  void Clear() { ::VariantClear(this); }
  VARIANT* Receive() {
    Clear();
    return this;
  }
};

// The text of a BSTR that may be null: a null BSTR is the empty string by COM
// convention.
inline std::wstring BstrToString(BSTR text) {
  return text == nullptr ? std::wstring() : std::wstring(text, ::SysStringLen(text));
}

// The string a variant holds, looking through one level of reference. Absent
// for a null variant, a non-string variant and a null BSTR.
inline std::optional<std::wstring> VariantString(const VARIANT* value) {
  if (value != nullptr && value->vt == (VT_BYREF | VT_VARIANT)) value = value->pvarVal;
  if (value == nullptr) return std::nullopt;
  BSTR text = nullptr;
  if (value->vt == VT_BSTR) {
    text = value->bstrVal;
  } else if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal != nullptr) {
    text = *value->pbstrVal;
  }
  if (text == nullptr) return std::nullopt;
  return BstrToString(text);
}
