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
# Makes the injected action of a failing package fail.
FAILING_PROGRAM = r"FAILINGPROGRAM=C:\windows\system32\cmd.exe"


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
            check(actions.get("RemoveHelperState", [None])[:3] == ["1090", "HelperForRemoval", "--uninstall"],
                  f"the uninstall's action: {actions}")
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

    def test_signs_and_verifies_every_file(self):
        keys = WORK / "keys"
        keys.mkdir(parents=True, exist_ok=True)
        for name in ("signer", "stranger"):
            code, output = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                                "-subj", f"/CN=Vantolo throwaway {name}", "-addext", "extendedKeyUsage=codeSigning",
                                "-keyout", str(keys / f"{name}.key"), "-out", str(keys / f"{name}.pem")])
            check(code == 0, f"openssl req: {output}")
        (keys / "password").write_text("throwaway password\n")
        code, output = run(["openssl", "pkcs12", "-export", "-inkey", str(keys / "signer.key"), "-in",
                            str(keys / "signer.pem"), "-out", str(keys / "signer.pfx"), "-passout",
                            "file:" + str(keys / "password")])
        check(code == 0, f"openssl pkcs12: {output}")
        pfx = str(keys / "signer.pfx")
        package(self.signed, ["--sign", pfx, "--password-file", str(keys / "password")])
        signed = [self.signed / "x86/vantolohelper.exe", self.signed / "x64/vantolohelper.exe",
                  self.msi(self.signed, "x86"), self.msi(self.signed, "x64")]
        for path in signed:
            code, output = run(["osslsigncode", "verify", "-CAfile", str(keys / "signer.pem"), "-in", str(path)])
            check(code == 0 and "Signature verification: ok" in output, f"{path.name} does not verify:\n{output[-800:]}")
            code, output = run(["osslsigncode", "verify", "-CAfile", str(keys / "stranger.pem"), "-in", str(path)])
            check(code != 0, f"{path.name} verifies against another certificate")
        # The password from the environment; a wrong one fails with nothing written.
        env_out = WORK / "signed-env"
        package(env_out, ["--sign", pfx], VANTOLO_SIGN_PASSWORD="throwaway password", VANTOLO_PACKAGE_WIDTHS="x64")
        code, output = run(["osslsigncode", "verify", "-CAfile", str(keys / "signer.pem"), "-in",
                            str(self.msi(env_out, "x64"))])
        check(code == 0, f"the package signed with the password from the environment does not verify:\n{output[-800:]}")
        shutil.rmtree(env_out)
        code, output = run([str(TOP / "scripts/package"), "--out", str(env_out), "--sign", pfx],
                           env=dict(os.environ, VANTOLO_SIGN_PASSWORD="wrong", VANTOLO_PACKAGE_WIDTHS="x64"))
        check(code != 0 and "signing" in output, f"a wrong password: exit {code}, {output[-500:]}")
        check(not self.msi(env_out, "x64").exists(), "a package was left after signing failed")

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
                self.case("x64_FailedInstallationLeavesNothing", lambda: self.failed_installation(prefix))
                self.case("x64_FailedInstallationKeepsTheUsersOwnHost", lambda: self.failed_over_own(prefix))
                self.case("x64_FailedUninstallLeavesTheHostRegistered", lambda: self.failed_uninstall(prefix))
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

    def failing_package(self, condition):
        """The x64 package with one more deferred action near the end (1074: a
        program named by a property), which fails when `condition` holds and
        FAILINGPROGRAM names cmd.exe: what it did before is rolled back."""
        failing = WORK / "failing.msi"
        shutil.copyfile(self.msi(TOP / "build/package", "x64"), failing)
        code, output = run(["msibuild", str(failing), "-q",
                            "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) "
                            "VALUES ('FailLate', 1074, 'FAILINGPROGRAM', '/c exit 3')",
                            "-q", "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) "
                            f"VALUES ('FailLate', '{condition}', 6590)"])
        check(code == 0, f"msibuild: {output}")
        return failing

    def failed_installation(self, prefix):
        failing = self.failing_package("FAILINGPROGRAM")
        code, output, _ = prefix.msiexec("/i", failing, FAILING_PROGRAM, "/qn")
        check(code != 0, "the installation with a failing action succeeded")
        self.check_nothing_left(prefix)

    def failed_over_own(self, prefix):
        # The user had started this version's exe, which installed itself: a
        # failed installation of the package leaves that host as it was.
        exe = self.signed / "x64/vantolohelper.exe"
        code, output = run([prefix.wine, windows_path(exe)], env=prefix.env)
        check(code == 0, f"the exe's own installation ended with {code}: {output[-800:]}")
        self.check_installed(prefix, self.version, exe.read_bytes())
        code, output, _ = prefix.msiexec("/i", self.failing_package("FAILINGPROGRAM"), FAILING_PROGRAM, "/qn")
        check(code != 0, "the installation with a failing action succeeded")
        # The registration stays. (Wine's rollback also deletes the exe, which
        # Windows Installer does not copy over a file of the same version.)
        installed = f"{prefix.install_folder}\\{self.version}\\vantolohelper.exe"
        check(prefix.registered_exe()[1] == installed, f"the registration names {prefix.registered_exe()[1]}")
        check(prefix.reg_value(SETTINGS_KEY, "CurrentVersion") == self.version, "CurrentVersion is gone")
        code, output = run([prefix.wine, windows_path(exe), "--uninstall"], env=prefix.env)
        check(code == 0, f"--uninstall ended with {code}: {output[-800:]}")
        self.check_nothing_left(prefix)

    def failed_uninstall(self, prefix):
        # The host's removal is rolled back by registering the package's exe
        # again. (Wine's rollback then drops the product's own registration,
        # which Windows Installer keeps: not checked here.)
        failing = self.failing_package('REMOVE="ALL" AND FAILINGPROGRAM')
        self.install(prefix, failing, "(package whose uninstall fails)")
        code, output, _ = prefix.msiexec("/x", failing, FAILING_PROGRAM, "/qn")
        check(code != 0, "the uninstall with a failing action succeeded")
        exe = (TOP / "build/package/x64/vantolohelper.exe").read_bytes()
        self.check_installed(prefix, self.version, exe)

    def newer_over_older(self, prefix):
        shipped = (self.signed / "x64/vantolohelper.exe").read_bytes()
        older_exe = WORK / "older/vantolohelper.exe"
        older_exe.parent.mkdir(parents=True, exist_ok=True)
        older_exe.write_bytes(with_version((TOP / "build/win64/vantolohelper.exe").read_bytes(), self.version,
                                           OLDER_VERSION))
        older_out = WORK / "older-package"
        package(older_out, VANTOLO_PACKAGE_VERSION=OLDER_VERSION, VANTOLO_PACKAGE_WIDTHS="x64",
                VANTOLO_PACKAGE_EXE_x64=str(older_exe))
        older = self.msi(older_out, "x64", OLDER_VERSION)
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
        signed = self.case("Package_SignsAndVerifiesEveryFile", self.test_signs_and_verifies_every_file)
        if built and signed:
            for width in self.widths:
                self.width_cases(width)
        print("figures:")
        for figure in self.figures:
            print("  " + figure)


if __name__ == "__main__":
    sys.exit(layer_main(Layer, "Package"))
