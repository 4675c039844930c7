#pragma once
#include <windows.h>
#include <docobj.h>
#include <mshtmhst.h>

#include "atl/com_object.h"
#include "atl/doc_host_ui_handler_win.h"

// The document command group in which the document asks about script errors.
inline constexpr GUID CGID_DOC_HOST_COMMAND_HANDLER = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

// Host flags given to every top-level document: no 3-D border, code-page
// linked fonts, form autocomplete, themes, local machine access checks.
inline constexpr DWORD CUSTOM_HOST_FLAGS = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_CODEPAGELINKEDFONTS |
                                           DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE | DOCHOSTUIFLAG_THEME |
                                           DOCHOSTUIFLAG_LOCAL_MACHINE_ACCESS_CHECK;

// The document UI handler of a host window: it sets the document's host
// flags, leaves menus and keys to the control, and keeps scripts running
// without error dialogs. Its answers are fixed.
class CCustomHandler : public CComObjectRootEx<CComSingleThreadModel>,
                       public CDocHostUIHandlerDefaults,
                       public IOleCommandTarget {
 public:
  static const CInterfaceEntry* InterfaceTable();

  // IDocHostUIHandler: the rest are the defaults.
  STDMETHOD(GetHostInfo)(DOCHOSTUIINFO* info) override;

  // IOleCommandTarget
  STDMETHOD(QueryStatus)(const GUID* group, ULONG count, OLECMD commands[], OLECMDTEXT* text) override;
  STDMETHOD(Exec)(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) override;
};
