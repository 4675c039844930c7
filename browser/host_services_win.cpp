#include "browser/browser_window_win.h"

// The control asks for services through the host window's site. The window
// offers its own security manager and new-window manager; the service id
// alone picks the service, the interface id picks what of this object is
// returned.
STDMETHODIMP CBrowserWindow::QueryService(REFGUID service, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (::IsEqualGUID(service, SID_SInternetSecurityManager) || ::IsEqualGUID(service, SID_SNewWindowManager))
    return Identity()->QueryInterface(iid, out);
  return E_NOINTERFACE;
}

// The security manager leaves every zone, id, action and policy decision to
// the system's default manager and touches none of its outputs.
STDMETHODIMP CBrowserWindow::SetSecuritySite(IInternetSecurityMgrSite*) { return INET_E_DEFAULT_ACTION; }
STDMETHODIMP CBrowserWindow::GetSecuritySite(IInternetSecurityMgrSite**) { return INET_E_DEFAULT_ACTION; }
STDMETHODIMP CBrowserWindow::MapUrlToZone(LPCWSTR, DWORD*, DWORD) { return INET_E_DEFAULT_ACTION; }
STDMETHODIMP CBrowserWindow::GetSecurityId(LPCWSTR, BYTE*, DWORD*, DWORD_PTR) { return INET_E_DEFAULT_ACTION; }
STDMETHODIMP CBrowserWindow::ProcessUrlAction(LPCWSTR, DWORD, BYTE*, DWORD, BYTE*, DWORD, DWORD, DWORD) {
  return INET_E_DEFAULT_ACTION;
}
STDMETHODIMP CBrowserWindow::QueryCustomPolicy(LPCWSTR, REFGUID, BYTE**, DWORD*, BYTE*, DWORD, DWORD) {
  return INET_E_DEFAULT_ACTION;
}
STDMETHODIMP CBrowserWindow::SetZoneMapping(DWORD, LPCWSTR, DWORD) { return INET_E_DEFAULT_ACTION; }
STDMETHODIMP CBrowserWindow::GetZoneMappings(DWORD, IEnumString**, DWORD) { return INET_E_DEFAULT_ACTION; }

// E_FAIL leaves the new-window decision to the control's own handling.
STDMETHODIMP CBrowserWindow::EvaluateNewWindow(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, BOOL, DWORD, DWORD) {
  return E_FAIL;
}
