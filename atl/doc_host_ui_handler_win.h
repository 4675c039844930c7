#pragma once
#include <windows.h>
#include <mshtmhst.h>

// A document UI handler that leaves everything to the control: its own
// context menu, menus and toolbars, keys, option settings, drop target,
// external object, URLs and data objects. Every output pointer it does not
// fill is set to null before S_FALSE, as the interface asks: a caller may
// otherwise take what it left there for an answer. Subclasses give the
// document's host flags.
class CDocHostUIHandlerDefaults : public IDocHostUIHandler {
 public:
  STDMETHOD(ShowContextMenu)(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_FALSE; }
  STDMETHOD(ShowUI)(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                    IOleInPlaceUIWindow*) override {
    return S_FALSE;
  }
  STDMETHOD(HideUI)() override { return S_OK; }
  STDMETHOD(UpdateUI)() override { return S_OK; }
  STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }
  STDMETHOD(OnDocWindowActivate)(BOOL) override { return S_OK; }
  STDMETHOD(OnFrameWindowActivate)(BOOL) override { return S_OK; }
  STDMETHOD(ResizeBorder)(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHOD(TranslateAccelerator)(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  STDMETHOD(GetOptionKeyPath)(LPOLESTR* key, DWORD) override { return NoOutput(key); }
  STDMETHOD(GetDropTarget)(IDropTarget*, IDropTarget** target) override { return NoOutput(target); }
  STDMETHOD(GetExternal)(IDispatch** external) override { return NoOutput(external); }
  STDMETHOD(TranslateUrl)(DWORD, LPWSTR, LPWSTR* translated) override { return NoOutput(translated); }
  STDMETHOD(FilterDataObject)(IDataObject*, IDataObject** replacement) override { return NoOutput(replacement); }

 private:
  template <typename Output>
  static HRESULT NoOutput(Output** output) {
    if (output != nullptr) *output = nullptr;
    return S_FALSE;
  }
};
