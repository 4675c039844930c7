#pragma once
#include <windows.h>
#include <mshtmhst.h>

// A document UI handler that leaves everything to the control: its own
// context menu, menus and toolbars, keys, option settings, drop target,
// external object, URLs and data objects. No output is touched. Subclasses
// give the document's host flags.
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
  STDMETHOD(GetOptionKeyPath)(LPOLESTR*, DWORD) override { return S_FALSE; }
  STDMETHOD(GetDropTarget)(IDropTarget*, IDropTarget**) override { return S_FALSE; }
  STDMETHOD(GetExternal)(IDispatch**) override { return S_FALSE; }
  STDMETHOD(TranslateUrl)(DWORD, LPWSTR, LPWSTR*) override { return S_FALSE; }
  STDMETHOD(FilterDataObject)(IDataObject*, IDataObject**) override { return S_FALSE; }
};
