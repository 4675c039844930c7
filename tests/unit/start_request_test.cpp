// Which starts remove the installation: only the package's uninstall, never
// a start by Chrome.
#include "host/start_request.h"

#include <gtest/gtest.h>

namespace {

TEST(StartRequestFor, OnlyTheSwitchAloneRemovesTheInstallation) {
  constexpr StartRequest REMOVE = StartRequest::RemoveInstallation;
  constexpr StartRequest HOST = StartRequest::Host;
  const std::pair<const wchar_t*, StartRequest> cases[] = {
      {L"\"C:\\Users\\u\\AppData\\Local\\Temp\\MSI1A2B.tmp\" --uninstall", REMOVE},
      {L"C:\\Temp\\MSI1A2B.tmp --uninstall", REMOVE},
      {L"\"C:\\Program Files\\x\\vantolohelper.exe\"--uninstall", REMOVE},
      {L"vantolohelper.exe \t --uninstall  ", REMOVE},
      {L"", HOST},
      {L"vantolohelper.exe", HOST},
      {L"\"C:\\a b\\vantolohelper.exe\"", HOST},
      // Chrome's start on Windows, and on other systems.
      {L"\"C:\\a\\vantolohelper.exe\" chrome-extension://ibibdgpfkbibickjongfaghnnhdncnoj/ --parent-window=1234", HOST},
      {L"vantolohelper.exe chrome-extension://ibibdgpfkbibickjongfaghnnhdncnoj/", HOST},
      {L"vantolohelper.exe chrome-extension://ibibdgpfkbibickjongfaghnnhdncnoj/ --uninstall", HOST},
      {L"vantolohelper.exe --uninstall chrome-extension://ibibdgpfkbibickjongfaghnnhdncnoj/", HOST},
      {L"vantolohelper.exe --UNINSTALL", HOST},
      {L"vantolohelper.exe \"--uninstall\"", HOST},
      {L"vantolohelper.exe --uninstall=1", HOST},
      {L"vantolohelper.exe /uninstall", HOST},
      // The switch as the program's name is no argument.
      {L"--uninstall", HOST},
      {L"\"--uninstall\"", HOST},
      // An unterminated quote takes the rest into the program's name.
      {L"\"C:\\a\\vantolohelper.exe --uninstall", HOST},
  };
  for (const auto& [line, expected] : cases)
    EXPECT_EQ(StartRequestFor(line), expected) << testing::PrintToString(std::wstring(line));
}

TEST(StartRequestFor, EachPackageSwitchAloneIsItsRequest) {
  const std::pair<const wchar_t*, StartRequest> cases[] = {
      {L"\"C:\\Temp\\MSI1.tmp\" --register", StartRequest::Register},
      {L"vantolohelper.exe  --save-registration ", StartRequest::SaveRegistration},
      {L"vantolohelper.exe --restore-registration", StartRequest::RestoreRegistration},
      {L"vantolohelper.exe --discard-saved-registration", StartRequest::DiscardSavedRegistration},
      {L"vantolohelper.exe --register --uninstall", StartRequest::Host},
      {L"vantolohelper.exe --Register", StartRequest::Host},
      {L"vantolohelper.exe --restore", StartRequest::Host},
      {L"vantolohelper.exe chrome-extension://ibibdgpfkbibickjongfaghnnhdncnoj/ --register", StartRequest::Host},
      {L"--save-registration", StartRequest::Host},
  };
  for (const auto& [line, expected] : cases)
    EXPECT_EQ(StartRequestFor(line), expected) << testing::PrintToString(std::wstring(line));
}

}  // namespace
