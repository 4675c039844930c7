#pragma once
#include <windows.h>

#include <optional>
#include <string>

// Gives one test its own local application data folder and a clean
// registration: "Local AppData" in User Shell Folders is pointed at
// %LOCALAPPDATA%, which this process (and the children it starts) sets to a
// fresh folder. Everything changed is put back when the sandbox ends.
class InstallSandbox {
 public:
  explicit InstallSandbox(const std::wstring& name);
  ~InstallSandbox();
  InstallSandbox(const InstallSandbox&) = delete;
  InstallSandbox& operator=(const InstallSandbox&) = delete;

  const std::wstring& LocalAppData() const { return localAppData_; }
  std::wstring InstallFolder() const { return localAppData_ + L"\\Vantolo"; }

 private:
  struct SavedValue {
    DWORD type = 0;
    std::wstring data;
  };
  std::wstring localAppData_;
  std::optional<SavedValue> shellFolder_;
  std::optional<std::wstring> environment_;
  std::optional<std::wstring> currentVersion_;
  std::optional<std::wstring> registration_;
};

// Registry and file helpers for the installation tests.
std::optional<std::wstring> ReadUserString(const wchar_t* key, const wchar_t* name);
void ClearRegistration();
std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::wstring RunningExecutable();
// A small whole executable of this machine's kind (as an upgrade must send)
// followed by `tag`, so that samples differ.
std::string SampleExecutable(const std::string& tag);
std::string Base64(const std::string& bytes);
