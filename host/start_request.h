#pragma once
#include <string>

// What a start of the executable asks for. Chrome starts the host with the
// extension's origin (and "--parent-window=N" on Windows) and the host does
// not look at them; the package's uninstall starts it with
// REMOVE_INSTALLATION_SWITCH as its only argument. Nothing Chrome passes can
// match that, so no channel start can remove the installation.
enum class StartRequest { Host, RemoveInstallation };

inline constexpr wchar_t REMOVE_INSTALLATION_SWITCH[] = L"--uninstall";

// `commandLine` is the whole command line, program name first, as
// GetCommandLineW gives it.
StartRequest StartRequestFor(const std::wstring& commandLine);
