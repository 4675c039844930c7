#pragma once
#include <string>
#include <vector>

// Site lists as administrators write them: wildcards over schemes, hosts,
// ports, paths and queries, and a few short "r/" expressions, each naming
// a site of its own; and URLs that are in them and URLs that are not.
std::vector<std::string> RealisticPatterns(int count);
// The URL of the `index`th pattern's site (in the list when `inList`),
// padded with a query to about `length` characters.
std::string RealisticUrl(int index, bool inList, size_t length);
