# Registers the sample extension with the installed vantolohelper.exe for the
# current user, under a host name of its own (com.vantolo.helper.sample), and
# copies the client module into this folder for the service worker to import.
#   powershell -ExecutionPolicy Bypass -File register-sample.ps1 [-Exe PATH] [-Unregister]
# Without -Exe, the exe named by the installed helper's own manifest is used
# (run vantolohelper.exe once to install it).
param([string]$Exe, [switch]$Unregister)
$ErrorActionPreference = 'Stop'

$name = 'com.vantolo.helper.sample'
$extensionId = 'idhigioklhhkhkfjcdhakcgdoblbebkd'  # from the "key" in manifest.json
$vantolo = Join-Path $env:LOCALAPPDATA 'Vantolo'
$manifest = Join-Path $vantolo "$name.json"
$key = "HKCU:\Software\Google\Chrome\NativeMessagingHosts\$name"

if ($Unregister) {
  if (Test-Path $key) { Remove-Item $key }
  if (Test-Path $manifest) { Remove-Item $manifest }
  Write-Host "Removed $name."
  exit 0
}

if (-not $Exe) {
  $installed = Join-Path $vantolo 'vantolo_nm_manifest.json'
  if (-not (Test-Path $installed)) { throw "No installed helper ($installed): run vantolohelper.exe once, or give -Exe." }
  $Exe = (Get-Content -Raw $installed | ConvertFrom-Json).path
}
if (-not (Test-Path $Exe)) { throw "No such file: $Exe" }

New-Item -ItemType Directory -Force $vantolo | Out-Null
$json = [ordered]@{
  name = $name
  description = 'vantolohelper for the unpacked sample extension'
  path = (Resolve-Path $Exe).Path
  type = 'stdio'
  allowed_origins = @("chrome-extension://$extensionId/")
} | ConvertTo-Json
# Chrome reads the manifest as UTF-8; WriteAllText writes no byte-order mark.
[IO.File]::WriteAllText($manifest, $json)
New-Item -Force $key | Out-Null
Set-Item $key -Value $manifest

Copy-Item (Join-Path $PSScriptRoot '..\vantolo-helper.js') $PSScriptRoot -Force
Write-Host "Registered $name for extension $extensionId -> $Exe"
Write-Host "Load $PSScriptRoot unpacked at chrome://extensions (developer mode)."
