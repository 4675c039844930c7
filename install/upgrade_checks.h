#pragma once
#include <string>
#include <vector>

// A version that may name a folder and be recorded: four runs of one to nine
// ASCII digits joined by single dots, nothing else. Anything an upgrade
// request names beyond that (separators, "..", drive letters, quotes) could
// reach outside the install folder or break the manifest.
bool IsAcceptableVersion(const std::string& version);

// A version folder may be removed when its listing ("." and ".." first, as
// the file system gives them) holds exactly the executable, named with the
// same letter case.
bool IsRemovableVersionFolder(const std::vector<std::wstring>& listing);
