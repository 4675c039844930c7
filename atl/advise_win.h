#pragma once
#include <windows.h>
#include <unknwn.h>

// Connects `sink` to the connection point `iid` of `container`; the cookie
// identifies the connection for AtlUnadvise.
HRESULT AtlAdvise(IUnknown* container, IUnknown* sink, const IID& iid, DWORD* cookie);
HRESULT AtlUnadvise(IUnknown* container, const IID& iid, DWORD cookie);
