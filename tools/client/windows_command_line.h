#pragma once
#include <string>
#include <vector>

// One Windows command line for `argv`, quoted so that the C runtime's
// argument splitting (and CommandLineToArgvW) gives back exactly `argv`:
// arguments with spaces, tabs or quotes are quoted, backslashes doubled only
// before a quote.
std::string WindowsCommandLine(const std::vector<std::string>& argv);
