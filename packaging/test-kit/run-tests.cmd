@echo off
rem Runs every test program of this kit on this machine and ends with the
rem line "N passed, N failed" (exit code 0 when nothing failed). Reports
rem (JUnit XML) and logs go to results\ beside this file.
rem
rem The tests write what the helper writes for a user. Before they change
rem anything, kit_state.exe saves every key, value and folder they may
rem write (the helper's keys and installation, Chrome's registration of it,
rem the feature-control and policy keys, the machine's policy, the WebBrowser
rem class registration the scripted control takes over) in one place of the
rem user's profile, and puts it back at the end. The helper's folders go to
rem a scratch LOCALAPPDATA under work\ (the "Local AppData" shell folder
rem follows the LOCALAPPDATA of each process for the run, which for every
rem other program is its usual folder). A run cut short (a closed window, a
rem crash, a reboot) is put right by the next start of any copy of the kit,
rem which restores first.
rem
rem   run-tests.cmd [GoogleTest options for every program]
rem   run-tests.cmd --restore    only puts back what a run cut short left
rem Environment: KIT_E2E_FILTER, KIT_WINDOWS_FILTER, KIT_SCRIPTED_FILTER
rem (a --gtest_filter value for that program only).
setlocal EnableExtensions EnableDelayedExpansion
set "KIT=%~dp0"
set "KIT=%KIT:~0,-1%"
set "RESULTS=%KIT%\results"
set "WORK=%KIT%\work"
set /p KIT_WIDTH=<"%KIT%\width.txt"

"%KIT%\kit_state.exe" restore
if errorlevel 1 (
  echo run-tests: what an earlier run changed could not all be put back ^(above^); nothing was run
  echo 0 passed, 1 failed
  exit /b 1
)
if /i "%~1"=="--restore" exit /b 0

rem Windows takes the user's own class registrations first, so there the
rem machine's stay untouched; Wine reads them from HKLM only, and Windows
rem ignores the user's in a process with an administrator's rights.
set "CLASSES=HKCU\Software\Classes"
reg query "HKLM\Software\Wine" >nul 2>&1
if not errorlevel 1 set "CLASSES=HKLM\Software\Classes"
"%KIT%\kit_state.exe" admin
if not errorlevel 1 set "CLASSES=HKLM\Software\Classes"
rem A 32-bit program on 64-bit Windows reads the 32-bit view of the classes.
set "VIEW="
if /i "%PROCESSOR_ARCHITECTURE%"=="AMD64" if "%KIT_WIDTH%"=="x86" set "VIEW=/reg:32"
set "WEBBROWSER=%CLASSES%\CLSID\{8856F961-340A-11D0-A96B-00C04FD705A2}"
set "SHELL_FOLDERS=HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"

if exist "%RESULTS%\" rd /s /q "%RESULTS%"
if exist "%WORK%\" rd /s /q "%WORK%"
mkdir "%RESULTS%" "%WORK%\LocalAppData"
"%KIT%\kit_state.exe" save "%KIT%"
if errorlevel 1 (
  echo run-tests: the user's state could not be saved; nothing was run
  echo 0 passed, 1 failed
  exit /b 1
)

set "LOCALAPPDATA=%WORK%\LocalAppData"
reg add "%SHELL_FOLDERS%" /v "Local AppData" /t REG_EXPAND_SZ /d "%%LOCALAPPDATA%%" /f >nul
set "TEMP=%WORK%"
set "TMP=%WORK%"

call :run windows windows_tests.exe "%KIT_WINDOWS_FILTER%" %*
call :run e2e e2e_tests.exe "%KIT_E2E_FILTER%" %*
reg add "%WEBBROWSER%\InprocServer32" /ve /d "%KIT%\scripted_browser.dll" /f %VIEW% >nul
reg add "%WEBBROWSER%\InprocServer32" /v ThreadingModel /d Apartment /f %VIEW% >nul
if errorlevel 1 echo run-tests: the scripted control could not be registered under %WEBBROWSER%; scripted_tests.exe meets the real control
call :run scripted-browser scripted_tests.exe "%KIT_SCRIPTED_FILTER%" %*

"%KIT%\kit_state.exe" restore
set "RESTORED=%errorlevel%"
if not "%RESTORED%"=="0" echo run-tests: the machine is not yet as it was ^(above^): run run-tests.cmd --restore
"%KIT%\kit_report.exe" "%RESULTS%" windows e2e scripted-browser
if not "%RESTORED%"=="0" exit /b 1
exit /b %errorlevel%

rem :run NAME PROGRAM "FILTER" OPTIONS...: one test program, its report in
rem results\NAME.xml and its output in results\NAME.log.
:run
set "FILTER=%~3"
set "FILTER_OPTION="
if defined FILTER set "FILTER_OPTION=--gtest_filter=%~3"
echo == %1
"%KIT%\%2" --gtest_output=xml:"%RESULTS%\%1.xml" %FILTER_OPTION% %4 %5 %6 %7 %8 %9 >"%RESULTS%\%1.log" 2>&1
exit /b 0
