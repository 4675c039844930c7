#pragma once
#include <string>

// What a start of the executable asks for. Chrome starts the host with the
// extension's origin (and "--parent-window=N" on Windows) and the host does
// not look at them; the package starts it with one of the switches below as
// its only argument. Nothing Chrome passes can match one, so no channel start
// can remove or rewrite the installation.
enum class StartRequest {
  Host,
  RemoveInstallation,        // the uninstall's
  Register,                  // install and register, exit code 0 only when done
  SaveRegistration,          // before Register, in the package's transaction
  RestoreRegistration,       // its rollback
  DiscardSavedRegistration,  // its commit
};

inline constexpr wchar_t REMOVE_INSTALLATION_SWITCH[] = L"--uninstall";
inline constexpr wchar_t REGISTER_SWITCH[] = L"--register";
inline constexpr wchar_t SAVE_REGISTRATION_SWITCH[] = L"--save-registration";
inline constexpr wchar_t RESTORE_REGISTRATION_SWITCH[] = L"--restore-registration";
inline constexpr wchar_t DISCARD_SAVED_REGISTRATION_SWITCH[] = L"--discard-saved-registration";

// `commandLine` is the whole command line, program name first, as
// GetCommandLineW gives it.
StartRequest StartRequestFor(const std::wstring& commandLine);
