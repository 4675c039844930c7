#include "browser/custom_handler_win.h"

#include <oleauto.h>

const CInterfaceEntry* CCustomHandler::InterfaceTable() {
  static const CInterfaceEntry table[] = {
      InterfaceEntry<IDocHostUIHandler, CCustomHandler>(),
      InterfaceEntry<IOleCommandTarget, CCustomHandler>(),
      {nullptr, 0},
  };
  return table;
}

STDMETHODIMP CCustomHandler::GetHostInfo(DOCHOSTUIINFO* info) {
  if (info == nullptr) return E_POINTER;
  info->dwFlags = CUSTOM_HOST_FLAGS;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

STDMETHODIMP CCustomHandler::QueryStatus(const GUID*, ULONG, OLECMD[], OLECMDTEXT*) {
  return OLECMDERR_E_NOTSUPPORTED;
}

// The document asks whether to keep running scripts after a script error;
// answering true keeps them running and shows no error dialog.
STDMETHODIMP CCustomHandler::Exec(const GUID* group, DWORD command, DWORD, VARIANT*, VARIANT* out) {
  if (group == nullptr || !::IsEqualGUID(*group, CGID_DOC_HOST_COMMAND_HANDLER)) return OLECMDERR_E_UNKNOWNGROUP;
  if (command != OLECMDID_SHOWSCRIPTERROR) return OLECMDERR_E_NOTSUPPORTED;
  if (out != nullptr) {
    ::VariantClear(out);
    out->vt = VT_BOOL;
    out->boolVal = VARIANT_TRUE;
  }
  return S_OK;
}
