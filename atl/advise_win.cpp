/*
 * Connects or disconnects an event sink at one connection point of a COM object. Both calls share
 * a helper that asks the container for IConnectionPointContainer and then for the point of the
 * given IID, so either step's failure returns the same way.
 */
#include "atl/advise_win.h"

#include <ocidl.h>

#include "atl/com_ptr.h"

namespace {

HRESULT FindConnectionPoint(IUnknown* container, const IID& iid, CComPtr<IConnectionPoint>& point) {
  if (container == nullptr) return E_INVALIDARG;
  CComPtr<IConnectionPointContainer> points;
  HRESULT result = container->QueryInterface(IID_IConnectionPointContainer, points.ReceiveVoid());
  if (FAILED(result)) return result;
  if (!points) return E_NOINTERFACE;
  result = points->FindConnectionPoint(iid, point.Receive());
  // A success that still yields no point is turned into E_FAIL so callers never call through a
  // null pointer.
  if (SUCCEEDED(result) && !point) return E_FAIL;
  return result;
}

}  // namespace

HRESULT AtlAdvise(IUnknown* container, IUnknown* sink, const IID& iid, DWORD* cookie) {
  if (cookie == nullptr || sink == nullptr) return E_POINTER;
  CComPtr<IConnectionPoint> point;
  HRESULT result = FindConnectionPoint(container, iid, point);
  if (FAILED(result)) return result;
  return point->Advise(sink, cookie);
}

HRESULT AtlUnadvise(IUnknown* container, const IID& iid, DWORD cookie) {
  CComPtr<IConnectionPoint> point;
  HRESULT result = FindConnectionPoint(container, iid, point);
  if (FAILED(result)) return result;
  return point->Unadvise(cookie);
}
