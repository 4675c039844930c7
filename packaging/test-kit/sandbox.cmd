@echo off
rem Runs this kit in Windows Sandbox from whatever folder it was unpacked
rem into: writes sandbox-here.wsb, vantolohelper-tests.wsb with this folder's
rem paths, and opens it. The results appear in sandbox-results\.
rem   sandbox.cmd [--write-only]
rem The path goes into the XML as it stands: a folder whose path holds & or <
rem gives a file Windows Sandbox refuses to open.
setlocal EnableExtensions
set "KIT=%~dp0"
set "KIT=%KIT:~0,-1%"
set "TARGET=%KIT%\sandbox-here.wsb"
if not exist "%KIT%\sandbox-results\" mkdir "%KIT%\sandbox-results"
>"%TARGET%" echo ^<Configuration^>
>>"%TARGET%" echo   ^<Networking^>Disable^</Networking^>
>>"%TARGET%" echo   ^<MappedFolders^>
>>"%TARGET%" echo     ^<MappedFolder^>
>>"%TARGET%" echo       ^<HostFolder^>%KIT%^</HostFolder^>
>>"%TARGET%" echo       ^<SandboxFolder^>C:\kit^</SandboxFolder^>
>>"%TARGET%" echo       ^<ReadOnly^>true^</ReadOnly^>
>>"%TARGET%" echo     ^</MappedFolder^>
>>"%TARGET%" echo     ^<MappedFolder^>
>>"%TARGET%" echo       ^<HostFolder^>%KIT%\sandbox-results^</HostFolder^>
>>"%TARGET%" echo       ^<SandboxFolder^>C:\kit-results^</SandboxFolder^>
>>"%TARGET%" echo       ^<ReadOnly^>false^</ReadOnly^>
>>"%TARGET%" echo     ^</MappedFolder^>
>>"%TARGET%" echo   ^</MappedFolders^>
>>"%TARGET%" echo   ^<LogonCommand^>
>>"%TARGET%" echo     ^<Command^>cmd.exe /c C:\kit\sandbox-run.cmd C:\kit-results^</Command^>
>>"%TARGET%" echo   ^</LogonCommand^>
>>"%TARGET%" echo ^</Configuration^>
echo sandbox: %TARGET%
if /i "%~1"=="--write-only" exit /b 0
start "" "%TARGET%"
