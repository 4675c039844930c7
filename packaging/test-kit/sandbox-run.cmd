@echo off
rem Windows Sandbox runs this at logon (vantolohelper-tests.wsb). The kit's
rem folder is mapped read-only, so the kit is copied into the sandbox's own
rem profile and run there; its output, exit code and reports go to OUT, the
rem folder mapped back to the host, and "done.txt" last.
rem   sandbox-run.cmd OUT
setlocal EnableExtensions
set "SOURCE=%~dp0"
set "SOURCE=%SOURCE:~0,-1%"
set "OUT=%~1"
if not defined OUT (
  echo usage: sandbox-run.cmd OUT
  exit /b 2
)
set "COPY=%USERPROFILE%\vantolohelper-tests"
if exist "%OUT%\done.txt" del "%OUT%\done.txt"
if exist "%COPY%\" rd /s /q "%COPY%"
xcopy "%SOURCE%" "%COPY%\" /e /i /q /y >nul
if exist "%COPY%\sandbox-results\" rd /s /q "%COPY%\sandbox-results"
call "%COPY%\run-tests.cmd" >"%OUT%\run-tests.log" 2>&1
set "CODE=%errorlevel%"
if exist "%OUT%\results\" rd /s /q "%OUT%\results"
xcopy "%COPY%\results" "%OUT%\results\" /e /i /q /y >nul
>"%OUT%\exit-code.txt" echo %CODE%
>"%OUT%\done.txt" echo the kit has finished: see run-tests.log
exit /b %CODE%
