#pragma once

// Takes the current folder out of the process's DLL search, so that no
// later load by bare name (ours, or of the components the WebBrowser control
// brings in) takes a file saved there. The host's own DLLs are loaded by
// full path from the system folder (LoadSystemLibrary) and its static
// imports are all known system DLLs, so the executable's folder supplies
// none of them either.
//
// The search is not narrowed further (SetDefaultDllDirectories): that would
// also apply to the control's add-ons and ActiveX controls, which load their
// own DLLs from their folders or PATH by bare name and would stop working.
void RemoveCurrentFolderFromDllSearch();
