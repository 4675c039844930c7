#!/usr/bin/env python3
"""The MSI packages from scripts/package, as an administrator deploys them:
built from the version constant, held to Windows Installer's validation
rules (ice_rules.py), signed and verified, then, in a fresh Wine prefix per
width, installed quietly, found the way Chrome finds the host, upgraded by
the extension, repaired, replaced by a newer package or a rebuild and
uninstalled, with nothing of the host left behind; failures injected into
an installation and an uninstall are rolled back.
  package_test.py --xml FILE [--widths x64,x86]
Run by tests/layers/package, which provides the display."""
import base64
import difflib
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import time
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(TOP / "tests"))
from layer_support import WidthLayer, main as layer_main, check, host_version, run  # noqa: E402
import ice_rules  # noqa: E402  (beside this file)

WORK = TOP / "build/package-test"
ORIGIN = "chrome-extension://ibibdgpfkbibickjongfaghnnhdncnoj/"
CHROME_KEY = r"HKCU\Software\Google\Chrome\NativeMessagingHosts\com.vantolo.helper.peruser"
SETTINGS_KEY = r"HKCU\Software\Vantolo"
EMULATION_KEY = r"HKCU\Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION"
UNINSTALL_KEY = r"ROOT\Software\Microsoft\Windows\CurrentVersion\Uninstall"
TREES = {"x64": "win64", "x86": "win32"}
# What the extension sends as a newer build, and what an older package holds.
UPGRADE_VERSION = "7.8.0.0"
OLDER_VERSION = "7.7.1.0"
# Debian's SoftHSM, a PKCS#11 token in files.
SOFTHSM_MODULE = "/usr/lib/softhsm/libsofthsm2.so"
# The program that the failing package's injected actions run ("/c exit 3").
FAILING_PROGRAM = r"FAILINGPROGRAM=C:\windows\system32\cmd.exe"
# Deferred actions of the package after which a failure is forced, by flow:
# each before the host's registration, after it, and after everything else.
INSTALL_POINTS = ("InstallFiles", "SaveRegistration", "RegisterHelper", "PublishProduct")
UPGRADE_POINTS = ("RemoveExistingProducts",) + INSTALL_POINTS
UNINSTALL_POINTS = ("RemoveFiles", "RemoveFolders")
# The 32-bit lane runs under qemu, each msiexec 5 to 20 s: there, one failure
# per flow, after the host registered (after the files' removal for an
# uninstall); the 64-bit lane forces every point.
X86_POINTS = {"RegisterHelper", "RemoveFiles"}


def package(out, extra_args=(), **env_overrides):
    env = dict(os.environ, **env_overrides)
    code, output = run([str(TOP / "scripts/package"), "--out", str(out), *extra_args], env=env)
    check(code == 0, f"scripts/package {' '.join(extra_args)} failed ({code}):\n{output[-2000:]}")
    return output


def with_version(exe_bytes, old, new):
    """The exe with its version constant's text and its file version resource
    changed: a build of another version as far as installation and upgrade go."""
    needle = old.encode() + b"\0"
    check(exe_bytes.count(needle) == 1, f"the exe holds {exe_bytes.count(needle)} copies of {old!r}, not one")
    check(len(new) == len(old), "versions of the same length only")
    patched = bytearray(exe_bytes.replace(needle, new.encode() + b"\0"))
    # VS_FIXEDFILEINFO: signature, structure version, then the file and
    # product versions as two (high, low) pairs of 16-bit parts each.
    signature = struct.pack("<I", 0xFEEF04BD)
    check(patched.count(signature) == 1, "the exe has no single version resource")
    at = patched.index(signature) + 8
    major, minor, build, revision = (int(p) for p in new.split("."))
    patched[at:at + 16] = struct.pack("<4I", major << 16 | minor, build << 16 | revision,
                                      major << 16 | minor, build << 16 | revision)
    return bytes(patched)


def newer_revision(version):
    major, minor, build, revision = (int(p) for p in version.split("."))
    return f"{major}.{minor}.{build}.{revision + 1}"


def product_code(msi):
    properties = dict(row[:2] for row in msi_table(msi, "Property") if len(row) >= 2)
    return properties["ProductCode"]


def unpack_guid(packed):
    """A GUID from Windows Installer's packed form (each group's characters
    reversed, then each of the last eight bytes' two)."""
    parts = [packed[0:8][::-1], packed[8:12][::-1], packed[12:16][::-1]]
    pairs = [packed[i:i + 2][::-1] for i in range(16, 32, 2)]
    return "{%s-%s-%s-%s-%s}" % (*parts, "".join(pairs[:2]), "".join(pairs[2:]))


def windows_path(path):
    """A Linux file as Wine's programs name it (drive Z: is the Linux root)."""
    return "Z:" + str(path).replace("/", "\\")


def msi_table(msi, table):
    code, output = run(["msiinfo", "export", str(msi), table])
    check(code == 0, f"msiinfo export {table} failed: {output}")
    return [line.split("\t") for line in output.splitlines()[3:]]


class Prefix:
    """A fresh Wine prefix of one width, set up by scripts/wine-env."""

    def __init__(self, width):
        self.width = width
        name = "package"
        win32 = "use_win32 || exit 1;" if width == "x86" else ""
        path = TOP / "build/wine" / (("win32-" if width == "x86" else "") + name)
        if path.exists():
            subprocess.run(["bash", "-c", f'. scripts/wine-env; {win32} WINEPREFIX="{path}" "$WINESERVER" -k'],
                           cwd=TOP, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.rmtree(path)
        code, output = run(["bash", "-c", f"cd '{TOP}' && . scripts/wine-env && {win32} use_prefix {name} && "
                            "keep_server && env -0"])
        check(code == 0, f"the {width} Wine prefix could not be made:\n{output[-2000:]}")
        self.env = dict(item.split("=", 1) for item in output.split("\0") if "=" in item)
        self.wine = self.env["WINE"]
        self.local_app_data = self.capture("cmd /c echo %LOCALAPPDATA%").strip()
        check(re.match(r"^[A-Za-z]:\\", self.local_app_data), f"no local application data folder: {self.local_app_data!r}")
        self.install_folder = self.local_app_data + "\\Vantolo"

    def close(self):
        subprocess.run([self.env["WINESERVER"], "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def capture(self, command_line):
        code, output = run(["bash", "-c", f'"$WINE" {command_line}'], env=self.env)
        check(code == 0, f"{command_line} failed ({code}): {output}")
        return output.replace("\r", "")

    def unix(self, windows_path):
        """The Linux path of a file on the prefix's drive C."""
        check(windows_path[:3].upper() == "C:\\", f"not on drive C: {windows_path}")
        return Path(self.env["WINEPREFIX"]) / "drive_c" / windows_path[3:].replace("\\", "/")

    def reg_value(self, key, name=None):
        """A value's text, or None when the key or value is absent."""
        which = ["/ve"] if name is None else ["/v", name]
        for attempt in range(3):
            code, output = run([self.wine, "reg", "query", key, *which], env=self.env)
            if code == 0:
                match = re.search(r"\s(REG_\w+)\s+(.*)", output)
                return match.group(2).strip() if match else ""
            if "Unable to find" in output or attempt == 2:
                return None

    def reg_keys(self, key, *options):
        code, output = run([self.wine, "reg", "query", key, *options], env=self.env)
        return output.replace("\r", "") if code == 0 else ""

    def msiexec(self, *args):
        started = time.monotonic()
        code, output = run([self.wine, "msiexec", *(windows_path(a) if isinstance(a, Path) else a for a in args)],
                           env=self.env)
        return code, output, time.monotonic() - started

    def version_folders(self):
        folder = self.unix(self.install_folder)
        return sorted(p.name for p in folder.iterdir() if p.is_dir()) if folder.exists() else []

    def registered_exe(self):
        """The executable as Chrome finds it: registration, then manifest."""
        manifest_path = self.reg_value(CHROME_KEY)
        check(manifest_path, "no Chrome registration")
        manifest = json.loads(self.unix(manifest_path).read_bytes())
        check(manifest.get("name") == "com.vantolo.helper.peruser" and manifest.get("type") == "stdio",
              f"not the host's manifest: {manifest}")
        return manifest_path, manifest["path"]

    def start_like_chrome(self, exe, messages):
        """Starts `exe` through chrome_launcher.exe (cmd.exe and named pipes,
        as Chrome on Windows) and returns the frames it answered."""
        lines = WORK / f"messages-{self.width}.jsonl"
        lines.write_text("".join(json.dumps(m) + "\n" for m in messages))
        launcher = TOP / "build" / TREES[self.width] / "chrome_launcher.exe"
        code, output = run([str(TOP / "build/native/vantolo-client"), "-f", str(lines), "-q", "3000", "-c", "--",
                            self.wine, str(launcher), exe, ORIGIN], env=self.env)
        frames = []
        for line in output.splitlines():
            match = re.search(r"<- (\{.*\})\s*$", line)
            if match:
                frames.append(json.loads(match.group(1)))
        check("host exited with code 0" in output, f"the host did not end well:\n{output[-1500:]}")
        return frames


def reply_types(frames):
    return [frame.get("type") for frame in frames]


class Layer(WidthLayer):
    def __init__(self, widths):
        super().__init__(widths)
        self.signed = WORK / "signed"
        self.older_built = set()

    def msi(self, folder, width, version=None):
        return folder / f"vantolohelper-{version or self.version}-{width}.msi"

    # --- building and signing

    def test_builds_both_packages_from_the_version_constant(self):
        started = time.monotonic()
        package(TOP / "build/package")
        self.figures.append(f"scripts/package (both widths, exes already built): {time.monotonic() - started:.1f} s")
        for width in ("x86", "x64"):
            msi = self.msi(TOP / "build/package", width)
            check(msi.is_file(), f"no {msi.name}")
            self.figures.append(f"{msi.name}: {msi.stat().st_size / 1e6:.2f} MB")
            properties = dict(row[:2] for row in msi_table(msi, "Property") if len(row) >= 2)
            major, minor, build, revision = (int(p) for p in self.version.split("."))
            check(properties.get("ProductVersion") == f"{major}.{minor}.{build * 100 + revision}",
                  f"ProductVersion {properties.get('ProductVersion')}")
            directories = {row[2].split("|")[-1] for row in msi_table(msi, "Directory") if len(row) >= 3}
            check(self.version in directories, f"no version folder {self.version} in {directories}")
            icons = {row["Name"] for row in ice_rules.load(msi)["Icon"].rows}
            check(properties.get("ARPPRODUCTICON") in icons and properties.get("ARPNOMODIFY") == "1" and
                  properties.get("ARPHELPLINK"), f"Add/Remove Programs' properties: {properties}")
            actions = {row[0]: row[1:] for row in msi_table(msi, "CustomAction")}
            # The uninstall's removal commits with the uninstall (1602).
            check(actions.get("RemoveHelperState", [None])[:3] == ["1602", "HelperForRemoval", "--uninstall"],
                  f"the uninstall's action: {actions}")
            # The exe's version and language as Windows Installer compares
            # files, and the newer-helper search taking the same language.
            files = {row[0]: row for row in msi_table(msi, "File")}
            check(files["HelperExe"][4:6] == [self.version, "1033"], f"the exe's File row: {files['HelperExe']}")
            signatures = {row[0]: row for row in msi_table(msi, "Signature")}
            check(signatures["NewerHelper"][2] == newer_revision(self.version) and signatures["NewerHelper"][8] == "1033",
                  f"the newer-helper search: {signatures['NewerHelper']}")
            secure = set(properties.get("SecureCustomProperties", "").split(";"))
            check({"NEWERPACKAGEFOUND", "UPGRADEFOUND", "NEWERHELPER", "OWNHELPERFOUND"} <= secure,
                  f"SecureCustomProperties: {secure}")
            summary = run(["msiinfo", "suminfo", str(msi)])[1]
            check(("Intel" if width == "x86" else "x64") in summary, f"{width} package's platform: {summary}")

    def test_packages_pass_the_validation_rules(self):
        # The rules find the faults of the tables that scripts/package wrote
        # before they were fixed (a copy of those rows)...
        old = ice_rules.check(ice_rules.load(Path(__file__).parent / "old-package-tables"))
        rules = sorted(finding.split(":")[0] for finding in old)
        check(rules == ["ICE03", "ICE03", "ICE38", "ICE38", "ICE63", "ICE77", "ICE91"],
              "the old tables' findings:\n" + "\n".join(old))
        # ... and none in either package now.
        for width in ("x86", "x64"):
            tables = ice_rules.load(self.msi(TOP / "build/package", width))
            findings = ice_rules.check(tables)
            check(not findings, f"{width}: " + "\n".join(findings))
        # Each rule that the old tables did not break still fails a package
        # changed to break it.
        for rule, change in (
                ("ICE57", lambda t: t["Registry"].rows.append(dict(t["Registry"].rows[0], Registry="Machine", Root="2"))),
                ("ICE64", lambda t: t["RemoveFile"].rows.pop()),
                ("ICE105", lambda t: t["CustomAction"].rows.append(
                    dict(t["CustomAction"].rows[0], Action="Elevated", Type=str(1042 | 0x800))))):
            tables = ice_rules.load(self.msi(TOP / "build/package", "x64"))
            change(tables)
            findings = ice_rules.check(tables)
            check(any(f.startswith(rule + ":") for f in findings), f"{rule} did not find its fault: {findings}")

    def test_signs_with_a_hardware_key_and_a_timestamp(self):
        keys = WORK / "keys"
        shutil.rmtree(keys, ignore_errors=True)
        keys.mkdir(parents=True)
        for name in ("signer", "stranger"):
            code, output = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                                "-subj", f"/CN=Vantolo throwaway {name}", "-addext", "extendedKeyUsage=codeSigning",
                                "-keyout", str(keys / f"{name}.key"), "-out", str(keys / f"{name}.pem")])
            check(code == 0, f"openssl req: {output}")
        # The key goes into a SoftHSM token, as into a hardware one: signing
        # reaches it only through the PKCS#11 module, with the token's PIN.
        hsm = keys / "softhsm"
        (hsm / "tokens").mkdir(parents=True)
        (hsm / "softhsm2.conf").write_text(f"directories.tokendir = {hsm / 'tokens'}\nobjectstore.backend = file\n"
                                           "log.level = ERROR\n")
        hsm_env = dict(SOFTHSM2_CONF=str(hsm / "softhsm2.conf"))
        env = dict(os.environ, **hsm_env)
        code, output = run(["softhsm2-util", "--init-token", "--free", "--label", "Vantolo release token",
                            "--pin", "4711 token pin", "--so-pin", "security officer"], env=env)
        check(code == 0, f"softhsm2-util --init-token: {output}")
        code, output = run(["openssl", "pkcs8", "-topk8", "-nocrypt", "-in", str(keys / "signer.key"),
                            "-out", str(keys / "signer.p8")])
        check(code == 0, f"openssl pkcs8: {output}")
        code, output = run(["softhsm2-util", "--import", str(keys / "signer.p8"), "--token", "Vantolo release token",
                            "--label", "release signer", "--id", "01", "--pin", "4711 token pin"], env=env)
        check(code == 0, f"softhsm2-util --import: {output}")
        (keys / "signer.p8").unlink()
        (keys / "signer.key").unlink()
        (keys / "pin").write_text("4711 token pin\n")
        tsa = subprocess.Popen([sys.executable, str(Path(__file__).parent / "local_tsa.py"), str(keys / "tsa")],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            line = tsa.stdout.readline()
            check(line.startswith("url "), f"the local time-stamping authority did not start: {line}")
            self.sign_and_check(keys, hsm_env, line.split()[1])
        finally:
            tsa.kill()
            tsa.wait()

    def sign_and_check(self, keys, hsm_env, tsa_url):
        token = ["--pkcs11-module", SOFTHSM_MODULE, "--token", "Vantolo release token", "--key", "release signer",
                 "--certs", str(keys / "signer.pem")]
        verify_with = ["--ca-file", str(keys / "signer.pem"), "--tsa-ca-file", str(keys / "tsa/tsa-ca.pem")]
        started = time.monotonic()
        package(self.signed, token + ["--password-file", str(keys / "pin"), "--timestamp", tsa_url] + verify_with,
                **hsm_env)
        self.figures.append(f"scripts/package signed with the token and time-stamped (2 exes, 2 MSIs, each verified): "
                            f"{time.monotonic() - started:.1f} s")
        signed = [self.signed / "x86/vantolohelper.exe", self.signed / "x64/vantolohelper.exe",
                  self.msi(self.signed, "x86"), self.msi(self.signed, "x64")]
        for path in signed:
            started = time.monotonic()
            code, output = run(["osslsigncode", "verify", "-CAfile", str(keys / "signer.pem"), "-TSA-CAfile",
                                str(keys / "tsa/tsa-ca.pem"), "-in", str(path)])
            check(code == 0 and "Signature verification: ok" in output and
                  "Timestamp Server Signature verification: ok" in output,
                  f"{path.name} does not verify with its timestamp:\n{output[-800:]}")
            self.figures.append(f"osslsigncode verify {path.name}: {time.monotonic() - started:.2f} s")
            code, output = run(["osslsigncode", "verify", "-CAfile", str(keys / "stranger.pem"), "-in", str(path)])
            check(code != 0, f"{path.name} verifies against another certificate")

        def refused(args, expected, env=None):
            out = WORK / "signing-refused"
            shutil.rmtree(out, ignore_errors=True)
            code, output = run([str(TOP / "scripts/package"), "--out", str(out), *args],
                               env=dict(os.environ, VANTOLO_PACKAGE_WIDTHS="x64", VANTOLO_TREES_BUILT="1", **hsm_env,
                                        **(env or {})))
            check(code != 0 and expected in output, f"{args}: exit {code}, {output[-600:]}")
            check(not self.msi(out, "x64").exists(), f"a package was left after: {args}")

        # No timestamp unless told; a wrong PIN; an authority that does not
        # answer; a signature that does not verify against the roots given.
        # (The exes were just built: these calls skip the build's check.)
        refused(token + ["--password-file", str(keys / "pin")], "needs a timestamp")
        refused(token + ["--timestamp", tsa_url], "signing", env={"VANTOLO_SIGN_PASSWORD": "wrong pin"})
        refused(token + ["--password-file", str(keys / "pin"), "--timestamp", "http://127.0.0.1:9/"], "signing")
        refused(token + ["--password-file", str(keys / "pin"), "--timestamp", tsa_url, "--ca-file",
                         str(keys / "stranger.pem"), "--tsa-ca-file", str(keys / "tsa/tsa-ca.pem")], "does not verify")
        # A PFX of an internal authority, its password from the environment,
        # for a test build without a timestamp.
        code, output = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                            "/CN=Vantolo internal", "-addext", "extendedKeyUsage=codeSigning", "-keyout",
                            str(keys / "internal.key"), "-out", str(keys / "internal.pem")])
        check(code == 0, f"openssl req: {output}")
        code, output = run(["openssl", "pkcs12", "-export", "-inkey", str(keys / "internal.key"), "-in",
                            str(keys / "internal.pem"), "-out", str(keys / "internal.pfx"), "-passout", "pass:secret"])
        check(code == 0, f"openssl pkcs12: {output}")
        env_out = WORK / "signed-pfx"
        package(env_out, ["--sign", str(keys / "internal.pfx"), "--no-timestamp", "--ca-file",
                          str(keys / "internal.pem")], VANTOLO_SIGN_PASSWORD="secret", VANTOLO_PACKAGE_WIDTHS="x64",
                VANTOLO_TREES_BUILT="1")
        code, output = run(["osslsigncode", "verify", "-CAfile", str(keys / "internal.pem"), "-in",
                            str(self.msi(env_out, "x64"))])
        check(code == 0 and "Timestamp Server" not in output,
              f"the PFX-signed package, without a timestamp:\n{output[-800:]}")
        shutil.rmtree(env_out)

    # --- one width in its own prefix

    def width_cases(self, width):
        prefix = None
        started = time.monotonic()

        def make_prefix():
            nonlocal prefix
            prefix = Prefix(width)
            self.figures.append(f"{width}: fresh prefix {time.monotonic() - started:.1f} s")

        if not self.case(f"{width}_PrefixStarts", make_prefix):
            return
        try:
            self.installed_road(prefix)
            if width == "x64":
                self.case("x64_NewerPackageReplacesOlder", lambda: self.newer_over_older(prefix))
                self.case("x64_PerMachineInstallationIsRefused", lambda: self.per_machine_refused(prefix))
                self.case("x64_SystemAccountIsRefused", lambda: self.system_account_refused(prefix))
            self.forced_failures(prefix)
        finally:
            prefix.close()
            self.figures.append(f"{width}: all of its cases {time.monotonic() - started:.1f} s")

    def install(self, prefix, msi, what):
        code, output, seconds = prefix.msiexec("/i", msi, "/qn")
        check(code == 0, f"msiexec /i {msi.name} ended with {code}: {output[-800:]}")
        self.figures.append(f"{prefix.width}: install {what} {seconds:.1f} s")

    def check_installed(self, prefix, version, exe_bytes):
        exe = f"{prefix.install_folder}\\{version}\\vantolohelper.exe"
        manifest_path, registered = prefix.registered_exe()
        check(manifest_path.lower() == (prefix.install_folder + "\\vantolo_nm_manifest.json").lower(),
              f"registration names {manifest_path}")
        check(registered == exe, f"the manifest names {registered}, not {exe}")
        check(prefix.unix(exe).read_bytes() == exe_bytes, f"{exe} is not the packed exe")
        check(prefix.reg_value(SETTINGS_KEY, "CurrentVersion") == version,
              f"CurrentVersion {prefix.reg_value(SETTINGS_KEY, 'CurrentVersion')}")
        check(prefix.version_folders() == [version], f"version folders {prefix.version_folders()}")

    def check_nothing_left(self, prefix):
        folder = prefix.unix(prefix.install_folder)
        left = sorted(str(p.relative_to(folder)) for p in folder.rglob("*")) if folder.exists() else []
        check(not folder.exists(), f"the install folder is left, holding {left}")
        check(prefix.reg_value(CHROME_KEY) is None, "the Chrome registration is left")
        check(prefix.reg_value(SETTINGS_KEY, "CurrentVersion") is None, "CurrentVersion is left")
        check(self.installed_packages(prefix) == 0, "the package is still listed as installed")

    def installed_packages(self, prefix):
        """How many of the packages Windows Installer lists for this user."""
        listing = prefix.reg_keys(r"HKCU\Software\Microsoft\Installer\Products", "/s")
        return len(re.findall(r"ProductName\s+REG_SZ\s+Vantolo Helper", listing))

    def installed_road(self, prefix):
        width = prefix.width
        msi = self.msi(self.signed, width)
        exe_bytes = (self.signed / width / "vantolohelper.exe").read_bytes()

        def install():
            self.install(prefix, msi, "(signed package)")
            self.check_installed(prefix, self.version, exe_bytes)
            check(self.installed_packages(prefix) == 1, "the package is not listed as installed")
            # Add/Remove Programs (Wine lists per-user products under HKLM).
            entries = prefix.reg_keys(UNINSTALL_KEY.replace("ROOT", "HKCU"), "/s") + \
                prefix.reg_keys(UNINSTALL_KEY.replace("ROOT", "HKLM"), "/s")
            entry = next((e for e in entries.split("\n\n") if re.search(r"DisplayName\s+REG_SZ\s+Vantolo Helper", e)), "")
            check(re.search(r"NoModify\s+REG_DWORD\s+0x1\b", entry) and re.search(r"HelpLink\s+REG_SZ\s+https://", entry),
                  f"Add/Remove Programs shows: {entry}")
            products = prefix.reg_keys(r"HKCU\Software\Microsoft\Installer\Products", "/s")
            check(re.search(r"ProductIcon\s+REG_SZ\s+\S.*\\helper\.ico\n", products), f"no product icon: {products}")

        if not self.case(f"{width}_QuietInstallRegistersTheInstalledExe", install):
            return

        def chrome_and_upgrade():
            if width == "x64":
                run([prefix.wine, "reg", "add", EMULATION_KEY, "/f"], env=prefix.env)
            newer = with_version(exe_bytes, self.version, UPGRADE_VERSION)
            _, exe = prefix.registered_exe()
            messages = [{"type": "PING", "_callId": 1}]
            if width == "x64":
                messages.append({"type": "SET_COMPAT_MODE", "newMode": 11001})
            messages.append({"type": "UPGRADE", "_callId": 2, "version": UPGRADE_VERSION,
                             "fileContent": base64.b64encode(newer).decode()})
            frames = prefix.start_like_chrome(exe, messages)
            check(reply_types(frames) == ["READY", "PONG", "OK"], f"the signed host answered {frames}")
            upgraded = f"{prefix.install_folder}\\{UPGRADE_VERSION}\\vantolohelper.exe"
            check(prefix.registered_exe()[1] == upgraded, "the upgrade is not registered")
            check(prefix.reg_value(SETTINGS_KEY, "CurrentVersion") == UPGRADE_VERSION, "CurrentVersion not upgraded")
            # Chrome's next start runs the new version, which removes the
            # package's own version folder as an older one.
            frames = prefix.start_like_chrome(upgraded, [{"type": "PING", "_callId": 3}])
            check(reply_types(frames) == ["READY", "PONG"], f"the upgraded host answered {frames}")
            check(prefix.version_folders() == [UPGRADE_VERSION], f"version folders {prefix.version_folders()}")

        self.case(f"{width}_ChromeFindsTheHostWhichUpgrades", chrome_and_upgrade)

        def repair_after_upgrade():
            # A repair of every file (what msiexec /fa asks for, which Wine's
            # msiexec does not take) must neither bring the package's older
            # exe back nor register it over the newer one.
            code, output, seconds = prefix.msiexec("/i", msi, "REINSTALL=ALL", "REINSTALLMODE=amus", "/qn")
            self.figures.append(f"{width}: repair {seconds:.1f} s")
            check(code == 0, f"the repair ended with {code}: {output[-800:]}")
            upgraded = f"{prefix.install_folder}\\{UPGRADE_VERSION}\\vantolohelper.exe"
            check(prefix.registered_exe()[1] == upgraded, f"the repair registered {prefix.registered_exe()[1]}")
            check(prefix.reg_value(SETTINGS_KEY, "CurrentVersion") == UPGRADE_VERSION, "CurrentVersion changed")
            check(prefix.version_folders() == [UPGRADE_VERSION], f"version folders {prefix.version_folders()}")
            check(self.installed_packages(prefix) == 1, "the package is no longer listed as installed")

        self.case(f"{width}_RepairAfterUpgradeKeepsTheNewerHost", repair_after_upgrade)

        def uninstall():
            # The user's zoom stays; a debugging switch set by hand too.
            prefix.capture(f"reg add '{SETTINGS_KEY}' /v ZoomFactor /t REG_DWORD /d 150 /f")
            crash_dump = prefix.unix(prefix.install_folder + "\\lastcrash.dmp")
            crash_dump.write_bytes(b"MDMP")
            code, output, seconds = prefix.msiexec("/x", msi, "/qn")
            self.figures.append(f"{width}: uninstall {seconds:.1f} s")
            check(code == 0, f"msiexec /x ended with {code}: {output[-800:]}")
            self.check_nothing_left(prefix)
            check(prefix.reg_value(SETTINGS_KEY, "ZoomFactor") == "0x96", "the user's ZoomFactor was not kept")
            if width == "x64":
                check(prefix.reg_value(EMULATION_KEY, "vantolohelper.exe") is None, "the emulation mode is left")
                check(prefix.reg_keys(EMULATION_KEY), "the emulation key itself went")

        self.case(f"{width}_QuietUninstallLeavesNothing", uninstall)

    def installed_product_codes(self, prefix):
        """The product codes Windows Installer lists for this user (packed: the
        GUID's groups reversed), in the GUID's own form."""
        listing = prefix.reg_keys(r"HKCU\Software\Microsoft\Installer\Products", "/s")
        codes = []
        for section in listing.split("\n\n"):
            packed = re.search(r"Products\\([0-9A-F]{32})\n", section)
            if packed and re.search(r"\n\s+ProductName\s+REG_SZ\s+Vantolo Helper\s*(\n|$)", section):
                codes.append(unpack_guid(packed.group(1)))
        return codes

    def per_machine_refused(self, prefix):
        msi = self.msi(self.signed, "x64")
        code, output, _ = prefix.msiexec("/i", msi, "ALLUSERS=1", "/qn")
        check(code != 0, "a per-machine installation went through")
        self.check_nothing_left(prefix)

    def system_account_refused(self, prefix):
        # Windows Installer sets UserSID itself, and Wine's overrides one from
        # the command line: a copy of the package whose launch condition reads
        # a public property instead stands in for the system's accounts.
        msi = self.msi(self.signed, "x64")
        conditions = [row for row in msi_table(msi, "LaunchCondition") if "UserSID" in row[0]]
        check(len(conditions) == 1 and "system account" in conditions[0][1] and "install as user" in conditions[0][1],
              f"the system account's launch condition: {conditions}")
        condition, message = conditions[0][:2]
        standing_in = WORK / "system-account.msi"
        shutil.copyfile(msi, standing_in)
        code, output = run(["msibuild", str(standing_in),
                            "-q", f"DELETE FROM `LaunchCondition` WHERE `Condition` = '{condition}'",
                            "-q", "INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES "
                                  f"('{condition.replace('UserSID', 'TESTUSERSID')}', '{message}')"])
        check(code == 0, f"msibuild: {output}")
        for sid in ("S-1-5-18", "S-1-5-19", "S-1-5-20"):
            code, output, _ = prefix.msiexec("/i", standing_in, f"TESTUSERSID={sid}", "/qn")
            check(code != 0, f"an installation as {sid} went through")
            self.check_nothing_left(prefix)
        # A user's own SID installs.
        code, output, _ = prefix.msiexec("/i", standing_in, "TESTUSERSID=S-1-5-21-1004336348-1177238915-682003330-1001",
                                         "/qn")
        check(code == 0, f"an installation as a user was refused ({code}): {output[-500:]}")
        code, output, _ = prefix.msiexec("/x", standing_in, "/qn")
        check(code == 0, f"msiexec /x ended with {code}: {output[-500:]}")
        self.check_nothing_left(prefix)

    # --- failures forced after each deferred action

    def failing_package(self, width):
        """The package of `width` with a test-only action after each deferred
        one (1074: the program named by FAILINGPROGRAM, "/c exit 3"), run when
        FAILAFTER names that action: what the transaction did is rolled back."""
        failing = WORK / f"failing-{width}.msi"
        shutil.copyfile(self.msi(TOP / "build/package", width), failing)
        rows = {row[0]: row for row in msi_table(failing, "InstallExecuteSequence")}
        taken = {int(row[2]) for row in rows.values()}
        queries = []
        for action in sorted(set(UPGRADE_POINTS + UNINSTALL_POINTS)):
            at = int(rows[action][2]) + 1
            check(at not in taken, f"no free sequence number after {action}")
            queries += ["-q", "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) "
                        f"VALUES ('FailAfter{action}', 1074, 'FAILINGPROGRAM', '/c exit 3')",
                        "-q", "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) "
                        f"VALUES ('FailAfter{action}', 'FAILAFTER = \"{action}\"', {at})"]
        code, output = run(["msibuild", str(failing), *queries])
        check(code == 0, f"msibuild: {output}")
        return failing

    def user_state(self, prefix):
        """Everything of the user's helper: the files under the install folder
        (by content), the host's values, Chrome's key, the emulation value and
        the products Windows Installer lists, read in one start of Wine."""
        folder = prefix.unix(prefix.install_folder)
        files = {}
        if folder.exists():
            for path in sorted(folder.rglob("*")):
                name = str(path.relative_to(folder))
                files[name] = hashlib.sha256(path.read_bytes()).hexdigest()[:16] if path.is_file() else "folder"
        keys = [SETTINGS_KEY, CHROME_KEY, EMULATION_KEY, r"HKCU\Software\Microsoft\Installer\Products"]
        batch = WORK / f"user-state-{prefix.width}.cmd"
        batch.write_text("@echo off\r\n" + "".join(f'echo [{key}]\r\nreg query "{key}" /s\r\n' for key in keys))
        code, output = run([prefix.wine, "cmd", "/c", windows_path(batch)], env=prefix.env)
        check("[HKCU" in output and "Invalid" not in output, f"the registry could not be read: {output[-500:]}")
        registry = re.sub(r"[ \t]+", " ", output.replace("\r", ""))
        # An empty key of Windows Installer's own bookkeeping (Wine's rollback
        # leaves one) counts as none.
        registry = re.sub(r"(\[HKCU\\Software\\Microsoft\\Installer\\Products\]\n)(?:HKEY_CURRENT_USER\\Software\\"
                          r"Microsoft\\Installer\\Products\n)?(?:\s*\n)*(?=\[|$)",
                          r"\1reg: Unable to find the specified registry key\n", registry)
        # Package-scoped rows that differ with every installation's source.
        registry = "\n".join(line for line in registry.split("\n")
                             if not re.search(r"LastUsedSource|PackageName|InstallDate|^ *$|^ \d+ REG_EXPAND_SZ", line))
        return {"files": files, "registry": registry}

    def describe(self, state):
        """A short name for what a state holds, for the figures' table."""
        folders = sorted({name.split("/")[0] for name in state["files"] if re.match(r"\d", name)})
        current = re.search(r"CurrentVersion REG_SZ (\S+)", state["registry"])
        chrome = "chrome key" if re.search(r"com\.vantolo\.helper\.peruser\]?\n.*REG_SZ", state["registry"]) \
            else "no chrome key"
        products = len(re.findall(r"ProductName REG_SZ Vantolo Helper", state["registry"]))
        return (f"folders {','.join(folders) or '-'}; CurrentVersion {current.group(1) if current else '-'}; "
                f"{chrome}; {products} product(s)")

    def forced_failures(self, prefix):
        width = prefix.width
        failing = self.failing_package(width)
        older_msi, older_exe = self.older_package(width)

        def plant_user_values():
            prefix.capture(f"reg add '{SETTINGS_KEY}' /v ZoomFactor /t REG_DWORD /d 150 /f")
            prefix.capture(f"reg add '{EMULATION_KEY}' /v vantolohelper.exe /t REG_DWORD /d 11001 /f")

        def uninstall_everything():
            for code in self.installed_product_codes(prefix):
                prefix.msiexec("/x", code, "/qn")
            run([prefix.wine, windows_path(older_exe), "--uninstall"], env=prefix.env)
            run([prefix.wine, "reg", "delete", SETTINGS_KEY, "/f"], env=prefix.env)
            run([prefix.wine, "reg", "delete", EMULATION_KEY, "/v", "vantolohelper.exe", "/f"], env=prefix.env)
            self.check_nothing_left(prefix)

        def nothing():
            uninstall_everything()

        def own_older_host():
            uninstall_everything()
            code, output = run([prefix.wine, windows_path(older_exe)], env=prefix.env)
            check(code == 0, f"the older exe's own installation ended with {code}: {output[-500:]}")
            plant_user_values()

        def older_package():
            uninstall_everything()
            self.install(prefix, older_msi, "(older package, for a failing upgrade)")
            plant_user_values()

        def installed_package():
            uninstall_everything()
            self.install(prefix, failing, "(package to repair or uninstall)")
            plant_user_values()

        def without_package_files(state):
            files = {k: v for k, v in state["files"].items() if k.split("/")[0] != self.version}
            registry = "\n".join(line for line in state["registry"].split("\n")
                                 if not re.match(r" Package(Folder|Version) ", line))
            return dict(state, files=files, registry=registry)

        def as_wine_leaves_it(flow, before, after):
            """`after` without what Wine's msiexec, unlike Windows Installer,
            does not undo (see the README): everything else must match."""
            if flow == "Repair":
                # No rollback at all for a failed repair (REINSTALL set): the
                # registration was rewritten as it was, its saved copy stays.
                after = dict(after, files={k: v for k, v in after["files"].items()
                                           if k != "registration.saved" or k in before["files"]})
            if flow == "Uninstall":
                # Neither the files that RemoveFiles deleted nor the values
                # that RemoveRegistryValues deleted (the package's own key
                # paths) are restored: both sides are compared without them.
                after = without_package_files(after)
            return after

        flows = [
            ("FirstInstall", nothing, ["/i", failing], INSTALL_POINTS),
            ("InstallOverOwnOlderHost", own_older_host, ["/i", failing], INSTALL_POINTS),
            ("UpgradeOfOlderPackage", older_package, ["/i", failing], UPGRADE_POINTS),
            ("Repair", installed_package, ["/i", failing, "REINSTALL=ALL", "REINSTALLMODE=amus"], INSTALL_POINTS),
            ("Uninstall", installed_package, ["/x", failing], UNINSTALL_POINTS),
        ]
        for flow, set_up, command, points in flows:
            if width == "x86":
                points = tuple(point for point in points if point in X86_POINTS)

            def one_flow():
                set_up()
                expected = None
                if flow == "UpgradeOfOlderPackage":
                    # Wine's RemoveExistingProducts is a separate, committed
                    # uninstall of the older package: a failure after it
                    # leaves what that uninstall leaves (Windows rolls it back).
                    code, output, _ = prefix.msiexec("/x", older_msi, "/qn")
                    check(code == 0, f"msiexec /x of the older package ended with {code}")
                    expected = self.user_state(prefix)
                    set_up()
                before = self.user_state(prefix)
                check(before["files"] or flow == "FirstInstall", f"nothing was set up for {flow}")
                differing = []
                for point in points:
                    code, output, seconds = prefix.msiexec(*command, f"FAILAFTER={point}", FAILING_PROGRAM, "/qn")
                    after = self.user_state(prefix)
                    wanted = expected or (without_package_files(before) if flow == "Uninstall" else before)
                    seen = as_wine_leaves_it(flow, before, after)
                    left = ("as before" if after == before else
                            "as the older package's uninstall leaves it" if expected and after == expected else
                            "as before but for Wine's own difference" if seen == wanted else
                            "CHANGED: " + self.describe(after))
                    self.figures.append(f"{width}: forced failure: {flow} x after {point} -> exit {code}, "
                                        f"{left} ({seconds:.1f} s)")
                    if code == 0:
                        differing.append(f"after {point}: the failing run succeeded")
                    elif seen != wanted:
                        differing.append(f"after {point}: left {self.describe(after)} instead of "
                                         f"{self.describe(wanted)}\n" + self.state_difference(wanted, seen))
                    if after != before:
                        set_up()
                        before = self.user_state(prefix)
                check(not differing, "\n".join(differing))

            self.case(f"{width}_Failed{flow}LeavesTheHelperAsItWas", one_flow)
        uninstall_everything()

    def state_difference(self, before, after):
        lines = []
        for name in sorted(set(before["files"]) | set(after["files"])):
            if before["files"].get(name) != after["files"].get(name):
                lines.append(f"  file {name}: {before['files'].get(name)} -> {after['files'].get(name)}")
        lines += ["  registry " + line for line in difflib.unified_diff(
            before["registry"].split("\n"), after["registry"].split("\n"), lineterm="", n=1)][2:]
        return "\n".join(lines[:30])

    def older_package(self, width):
        """A package of OLDER_VERSION for `width` and its exe (built once a run)."""
        older_exe = WORK / f"older-{width}/vantolohelper.exe"
        older_out = WORK / f"older-package-{width}"
        older = self.msi(older_out, width, OLDER_VERSION)
        if width not in self.older_built:
            older_exe.parent.mkdir(parents=True, exist_ok=True)
            older_exe.write_bytes(with_version((TOP / "build" / TREES[width] / "vantolohelper.exe").read_bytes(),
                                               self.version, OLDER_VERSION))
            package(older_out, VANTOLO_PACKAGE_VERSION=OLDER_VERSION, VANTOLO_PACKAGE_WIDTHS=width,
                    **{f"VANTOLO_PACKAGE_EXE_{width}": str(older_exe)})
            self.older_built.add(width)
        return older, older_exe

    def newer_over_older(self, prefix):
        shipped = (self.signed / "x64/vantolohelper.exe").read_bytes()
        older, older_exe = self.older_package("x64")
        self.install(prefix, older, "(older package)")
        self.check_installed(prefix, OLDER_VERSION, older_exe.read_bytes())
        newer = self.msi(self.signed, "x64")
        self.install(prefix, newer, "(newer over older)")
        self.check_installed(prefix, self.version, shipped)
        check(self.installed_packages(prefix) == 1, f"{self.installed_packages(prefix)} packages listed")
        # The older package cannot go back over the newer.
        code, output, _ = prefix.msiexec("/i", older, "/qn")
        check(code != 0, "the older package installed over the newer")
        self.check_installed(prefix, self.version, shipped)
        # A rebuild of the same version (a new ProductCode; unsigned, so its
        # exe differs from the installed signed one) replaces the installed
        # package instead of being taken for it.
        rebuilt_out = WORK / "rebuilt-package"
        package(rebuilt_out, VANTOLO_PACKAGE_WIDTHS="x64")
        rebuilt = self.msi(rebuilt_out, "x64")
        check(product_code(rebuilt) != product_code(newer), "a rebuild kept the ProductCode")
        self.install(prefix, rebuilt, "(rebuilt package of the same version)")
        self.check_installed(prefix, self.version, (rebuilt_out / "x64/vantolohelper.exe").read_bytes())
        check(self.installed_product_codes(prefix) == [product_code(rebuilt)],
              f"installed {self.installed_product_codes(prefix)}, not the rebuilt {product_code(rebuilt)}")
        code, output, _ = prefix.msiexec("/x", rebuilt, "/qn")
        check(code == 0, f"msiexec /x ended with {code}: {output[-800:]}")
        self.check_nothing_left(prefix)

    def run(self):
        WORK.mkdir(parents=True, exist_ok=True)
        built = self.case("Package_BuildsBothPackagesFromTheVersionConstant",
                          self.test_builds_both_packages_from_the_version_constant)
        if built:
            self.case("Package_PassesWindowsInstallersValidationRules", self.test_packages_pass_the_validation_rules)
        signed = self.case("Package_SignsWithAHardwareKeyAndATimestamp", self.test_signs_with_a_hardware_key_and_a_timestamp)
        if built and signed:
            for width in self.widths:
                self.width_cases(width)
        print("figures:")
        for figure in self.figures:
            print("  " + figure)


if __name__ == "__main__":
    sys.exit(layer_main(Layer, "Package"))
