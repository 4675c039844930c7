#pragma once
#include <string>

// The administrator's "EnterpriseSettings" policy text as UTF-8, or "" when
// there is none or it cannot be read.
std::string ReadEnterpriseSettings();
