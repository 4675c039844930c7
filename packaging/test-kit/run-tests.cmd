@echo off
rem Runs every test program of this kit on this machine and ends with the
rem line "N passed, N failed" (exit code 0 when nothing failed). Reports
rem (JUnit XML) and logs go to results\ beside this file.
rem
rem The tests write what the helper writes for a user. Before they run, the
rem user's own copies are saved in saved-state\ and put back at the end: the
rem helper's keys, Chrome's registration of it, the feature-control key, the
rem policy key, the WebBrowser class registration the scripted control takes
rem over. The helper's folders go to a scratch LOCALAPPDATA under work\ (the
rem "Local AppData" shell folder follows the LOCALAPPDATA of each process for
rem the run, which for every other program is its usual folder). A run that
rem was cut short is put right by the next one, which restores first.
rem
rem   run-tests.cmd [GoogleTest options for every program]
rem Environment: KIT_E2E_FILTER, KIT_WINDOWS_FILTER, KIT_SCRIPTED_FILTER
rem (a --gtest_filter value for that program only).
setlocal EnableExtensions EnableDelayedExpansion
set "KIT=%~dp0"
set "KIT=%KIT:~0,-1%"
set "RESULTS=%KIT%\results"
set "SAVED=%KIT%\saved-state"
set "WORK=%KIT%\work"
set /p KIT_WIDTH=<"%KIT%\width.txt"

rem Wine reads class registrations from HKLM only; Windows takes the user's
rem own first, so there the machine's stay untouched.
set "CLASSES=HKCU\Software\Classes"
reg query "HKLM\Software\Wine" >nul 2>&1
if not errorlevel 1 set "CLASSES=HKLM\Software\Classes"
rem A 32-bit program on 64-bit Windows reads the 32-bit view of the classes.
set "VIEW="
if /i "%PROCESSOR_ARCHITECTURE%"=="AMD64" if "%KIT_WIDTH%"=="x86" set "VIEW=/reg:32"
set "WEBBROWSER=%CLASSES%\CLSID\{8856F961-340A-11D0-A96B-00C04FD705A2}"
set "SHELL_FOLDERS=HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"

set "KEY1=HKCU\Software\Vantolo"
set "KEY2=HKCU\Software\Google\Chrome\NativeMessagingHosts\com.vantolo.helper.peruser"
set "KEY3=HKCU\Software\Microsoft\Internet Explorer\Main\FeatureControl"
set "KEY4=HKCU\Software\Policies\Vantolo"
set "KEY5=HKCU\Software\Wine\WineDbg"
set "KEY6=%WEBBROWSER%"
set "KEY7=%SHELL_FOLDERS%"
set "KEYS=1 2 3 4 5 6 7"

if exist "%SAVED%\" (
  echo run-tests: an earlier run did not finish; putting back the state it saved first
  call :restore_all
  if exist "%SAVED%\" (
    echo run-tests: could not put back %SAVED%; nothing was run
    echo 0 passed, 1 failed
    exit /b 1
  )
)
if exist "%RESULTS%\" rd /s /q "%RESULTS%"
if exist "%WORK%\" rd /s /q "%WORK%"
mkdir "%RESULTS%" "%SAVED%" "%WORK%\LocalAppData"
for %%N in (%KEYS%) do (
  call :save %%N
  if errorlevel 1 (
    echo run-tests: could not save !KEY%%N!; nothing was run
    call :restore_all
    echo 0 passed, 1 failed
    exit /b 1
  )
)

set "LOCALAPPDATA=%WORK%\LocalAppData"
reg add "%SHELL_FOLDERS%" /v "Local AppData" /t REG_EXPAND_SZ /d "%%LOCALAPPDATA%%" /f >nul
set "TEMP=%WORK%"
set "TMP=%WORK%"

call :run windows windows_tests.exe "%KIT_WINDOWS_FILTER%" %*
call :run e2e e2e_tests.exe "%KIT_E2E_FILTER%" %*
reg add "%WEBBROWSER%\InprocServer32" /ve /d "%KIT%\scripted_browser.dll" /f %VIEW% >nul
reg add "%WEBBROWSER%\InprocServer32" /v ThreadingModel /d Apartment /f %VIEW% >nul
call :run scripted-browser scripted_tests.exe "%KIT_SCRIPTED_FILTER%" %*

call :restore_all
"%KIT%\kit_report.exe" "%RESULTS%" windows e2e scripted-browser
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

rem :save N: KEYn exported to saved-state\N.reg, or N.absent when there is none.
:save
set "KEY=!KEY%1!"
call :view_of %1
reg query "%KEY%" %KEYVIEW% >nul 2>&1
if errorlevel 1 (
  type nul >"%SAVED%\%1.absent"
  exit /b 0
)
reg export "%KEY%" "%SAVED%\%1.reg" /y %KEYVIEW% >nul 2>&1
if errorlevel 1 exit /b 1
exit /b 0

rem :restore_all: every saved key back as it was, then the saved state goes.
:restore_all
for %%N in (%KEYS%) do call :restore %%N
rd /s /q "%SAVED%" >nul 2>&1
exit /b 0

rem :restore N: KEYn as saved. The shell folders key is only written back
rem (it is never absent, and its other values are not the tests').
:restore
set "KEY=!KEY%1!"
call :view_of %1
if exist "%SAVED%\%1.reg" (
  if not "%1"=="7" reg delete "%KEY%" /f %KEYVIEW% >nul 2>&1
  reg import "%SAVED%\%1.reg" %KEYVIEW% >nul 2>&1
) else if exist "%SAVED%\%1.absent" (
  reg delete "%KEY%" /f %KEYVIEW% >nul 2>&1
)
exit /b 0

rem :view_of N: the registry view option for KEYn in KEYVIEW.
:view_of
set "KEYVIEW="
if "%1"=="6" set "KEYVIEW=%VIEW%"
exit /b 0
