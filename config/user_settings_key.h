#pragma once

// The HKEY_CURRENT_USER key of the host's per-user values ("CurrentVersion",
// "ZoomFactor", the debugging switches).
inline constexpr wchar_t USER_SETTINGS_KEY[] = L"SOFTWARE\\Vantolo";
