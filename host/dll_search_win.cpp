#include "host/dll_search_win.h"

#include <windows.h>

// An empty string (not null, which restores the default) removes it;
// Windows XP has this from SP1 on.
void RemoveCurrentFolderFromDllSearch() { ::SetDllDirectoryW(L""); }
