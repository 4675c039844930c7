#pragma once
#include <cstdint>

// Internet Explorer reads per-executable feature switches from these keys
// under HKEY_CURRENT_USER; the values are named after the executable file.
inline constexpr wchar_t FEATURE_CONTROL_ROOT[] = L"SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl";
inline constexpr wchar_t BROWSER_EMULATION_KEY[] =
    L"SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
// The installed file name, whatever the running file is called.
inline constexpr wchar_t FEATURE_VALUE_NAME[] = L"vantolohelper.exe";

// The features switched on for the host, in the order they are written.
inline constexpr const wchar_t* FEATURE_CONTROL_KEYS[] = {
    L"FEATURE_BEHAVIORS",
    L"FEATURE_DISABLE_MK_PROTOCOL",
    L"FEATURE_DISABLE_SQM_UPLOAD_FOR_APP",
    L"FEATURE_INTERNET_SHELL_FOLDERS",
    L"FEATURE_LEGACY_DLCONTROL_BEHAVIORS",
    L"FEATURE_LOCALMACHINE_LOCKDOWN",
    L"FEATURE_MIME_HANDLING",
    L"FEATURE_MIME_SNIFFING",
    L"FEATURE_OBJECT_CACHING",
    L"FEATURE_PROTOCOL_LOCKDOWN",
    L"FEATURE_RESTRICT_ACTIVEXINSTALL",
    L"FEATURE_SAFE_BINDTOOBJECT",
    L"FEATURE_SECURITYBAND",
    L"FEATURE_WEBOC_POPUPMANAGEMENT",
    L"FEATURE_WEBOC_DOCUMENT_ZOOM",
    L"FEATURE_WINDOW_RESTRICTIONS",
    L"FEATURE_XSSFILTER",
    L"FEATURE_ZONE_ELEVATION",
};

// Sets every feature of FEATURE_CONTROL_KEYS to 1 for the host. The feature
// root must exist already: it is never created. Failures are silent.
void WriteFeatureControls();

// Deletes the host's value under every key that WriteFeatureControls and
// SetEmulationMode write to; the keys stay. True when none is left.
bool RemoveFeatureControls();

// Sets the document emulation mode for the host when the emulation key
// exists (it is never created). Returns 0 when the value was set, E_FAIL
// (0x80004005) otherwise.
int32_t SetEmulationMode(int32_t mode);
