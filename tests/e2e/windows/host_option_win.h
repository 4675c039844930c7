#pragma once
#include <string>

// The host named on the command line with --host=PATH; "" when none was.
const std::string& HostOption();
