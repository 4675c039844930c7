#pragma once
#include <string>

#include "saved_state.h"

// A Folder entry: the folder's subfolders and files, each file copied into
// `copies` (a folder of the saved state) under a name of its own.
bool SaveFolder(SavedEntry& entry, const std::wstring& copies, std::wstring& error);
// Whether the folder holds exactly the saved folders and files, byte for byte.
bool FolderMatches(const SavedEntry& saved, const std::wstring& copies, bool& same, std::wstring& error);
// Puts the folder back as saved: what was added goes, what was changed or
// removed comes back from its copy.
bool RestoreFolder(const SavedEntry& saved, const std::wstring& copies, std::wstring& error);
// Deletes a folder and all in it, read-only files included; a missing
// folder is no error.
bool RemoveFolder(const std::wstring& path, std::wstring& error);
