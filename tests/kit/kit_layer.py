#!/usr/bin/env python3
"""The test kits of scripts/package --tests, proven under Wine before anyone
takes them to Windows: each kit is unpacked into a fresh Wine prefix of its
width and its run-tests.cmd run by Wine's cmd.exe. It must end with
"N passed, 0 failed", every program's passed cases must be those the
Linux-driven run of the same width passes (minus the cases the kit skips as
Wine-only, each with its reason), and the user's state planted first (a real
installation, its registration, zoom, policy, emulation values) must be back
as it was. The x64 kit is also stopped at several points, each followed by a
start of the kit from another folder that must put that state back, and the
command Windows Sandbox runs at logon is run with the folder it maps.
  kit_layer.py --xml FILE [--widths x64,x86]
Run by tests/layers/windows-kit, which provides the display."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
import zipfile
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(TOP / "tests"))
from layer_support import WidthLayer, main as layer_main, check, host_version, run  # noqa: E402

PACKAGES = TOP / "build/package"
RESULTS = TOP / "build/results"
TREES = {"x64": "win64", "x86": "win32"}
# Program of the kit -> how the Linux-driven layers of each width run it: the
# report scripts/test leaves, or else the program whose case list stands in.
PROGRAMS = ["windows", "e2e", "scripted-browser"]
LINUX_REPORTS = {
    "x64": {"windows": "windows.xml", "e2e": "e2e.xml", "scripted-browser": "scripted-browser.xml"},
    "x86": {"windows": "win32-windows.xml", "e2e": "win32-e2e.xml", "scripted-browser": "win32-scripted-browser.xml"},
}
# The reasons a kit may skip a case for: Wine-only cases, and the other width's exe.
SKIP_REASONS = ("Wine-only", "a test kit carries the exe of its own width only")


def win32_e2e_filter():
    """The part of the end-to-end cases the 32-bit layer runs: in CI the
    filter of that layer's script (one source), with VANTOLO_WIN32_ALL=1
    (scripts/test --win32) every case."""
    if os.environ.get("VANTOLO_WIN32_ALL") == "1":
        return "*"
    text = (TOP / "tests/layers/win32-e2e").read_text()
    return re.search(r"^[ \t]+filter='([^']+)'", text, re.M).group(1)


def outcomes(xml_path):
    """Suite.Case -> ("passed" | "failed" | "skipped" | "disabled", message) of a GoogleTest report."""
    root = ElementTree.parse(xml_path).getroot()
    cases = {}
    for case in root.iter("testcase"):
        name = f"{case.get('classname')}.{case.get('name')}"
        # GoogleTest puts "file:line" before a message.
        if case.find("failure") is not None or case.find("error") is not None:
            element = case.find("failure") if case.find("failure") is not None else case.find("error")
            cases[name] = ("failed", element.get("message", ""))
        elif case.find("skipped") is not None:
            message = case.find("skipped").get("message", "")
            cases[name] = ("skipped", re.sub(r"^\S+:\d+\n", "", message))
        elif case.get("status") == "notrun":
            cases[name] = ("disabled", "")
        else:
            cases[name] = ("passed", "")
    return cases


def listed_cases(listing):
    """Suite.Case names from --gtest_list_tests output (parameter comments dropped)."""
    names, suite = [], None
    for line in listing.replace("\r", "").splitlines():
        if not line.strip() or line.startswith(("Running main", "Note:")):
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            names.append(suite + line.split("#")[0].strip())
    return set(names)


class Prefix:
    """A fresh Wine prefix of one width, made by scripts/wine-env."""

    def __init__(self, width):
        self.width = width
        win32 = "use_win32 || exit 1;" if width == "x86" else ""
        path = TOP / "build/wine" / (("win32-" if width == "x86" else "") + "test-kit")
        if path.exists():
            run(["bash", "-c", f'. scripts/wine-env; {win32} WINEPREFIX="{path}" "$WINESERVER" -k'], cwd=TOP)
            shutil.rmtree(path)
        code, output = run(["bash", "-c", f". scripts/wine-env && {win32} use_prefix test-kit && keep_server && env -0"],
                           cwd=TOP)
        check(code == 0, f"the {width} Wine prefix could not be made:\n{output[-2000:]}")
        self.env = dict(item.split("=", 1) for item in output.split("\0") if "=" in item)
        self.drive_c = Path(self.env["WINEPREFIX"]) / "drive_c"

    def close(self):
        run([self.env["WINESERVER"], "-k"], env=self.env)

    def wine(self, *arguments, env=None, timeout=600):
        return run([self.env["WINE"], *arguments], env=dict(self.env, **(env or {})), timeout=timeout)

    def reg(self, *arguments):
        code, output = self.wine("reg", *arguments)
        return code, output.replace("\r", "")


class Layer(WidthLayer):

    def kit(self, width):
        return PACKAGES / f"vantolohelper-tests-{self.version}-{width}.zip"

    def build_kits(self):
        started = time.monotonic()
        env = dict(os.environ, VANTOLO_PACKAGE_WIDTHS=" ".join(self.widths))
        code, output = run([str(TOP / "scripts/package"), "--tests", "--out", str(PACKAGES)], env=env, timeout=3600)
        check(code == 0, f"scripts/package --tests failed ({code}):\n{output[-3000:]}")
        for width in self.widths:
            kit = self.kit(width)
            check(kit.is_file(), f"no {kit}")
            with zipfile.ZipFile(kit) as archive:
                names = archive.namelist()
            top = f"vantolohelper-tests-{self.version}-{width}/"
            for required in ("run-tests.cmd", "README.md", "vantolohelper.exe", "e2e_tests.exe", "kit_report.exe"):
                check(top + required in names, f"{kit.name} lacks {required}")
            self.figures.append(f"{width}: kit {kit.stat().st_size / 1e6:.2f} MB, {len(names)} files")
        self.figures.append(f"building the kits {time.monotonic() - started:.0f} s")

    def width_cases(self, width):
        started = time.monotonic()
        state = {}

        def make_prefix():
            state["prefix"] = Prefix(width)
            self.figures.append(f"{width}: fresh prefix {time.monotonic() - started:.0f} s")

        if not self.case(f"{width}_PrefixStarts", make_prefix):
            return
        prefix = state["prefix"]
        try:
            self.case(f"{width}_RunTestsEndsWithNoFailure", lambda: self.run_kit(prefix, state))
            if "reports" in state:
                for program in PROGRAMS:
                    self.case(f"{width}_{program.replace('-', '_')}_PassesWhatTheLinuxRunPasses",
                              lambda program=program: self.compare(prefix, state, program))
            self.case(f"{width}_UserStateIsAsBefore", lambda: self.check_user_state(prefix, state))
            if width == "x64" and "planted" in state:
                self.case(f"{width}_EveryStopLeavesTheStateRestorable", lambda: self.interruptions(prefix, state))
                self.case(f"{width}_SandboxCommandRunsTheKit", lambda: self.sandbox(prefix, state))
        finally:
            prefix.close()
            self.figures.append(f"{width}: all of its cases {time.monotonic() - started:.0f} s")

    # What a user had before the run, which the kit must leave as it was: a
    # real installation of an older version (its files, Chrome's registration,
    # "CurrentVersion"), a zoom, machine and user policy, emulation values.
    PLANTED_VERSION = "7.7.1.0"
    PLANTED = [
        (r"HKCU\Software\Vantolo", "ZoomFactor", "REG_DWORD", "123"),
        (r"HKCU\Software\Vantolo", "CurrentVersion", "REG_SZ", PLANTED_VERSION),
        (r"HKCU\Software\Google\Chrome\NativeMessagingHosts\com.vantolo.helper.peruser", "", "REG_SZ", None),
        (r"HKCU\Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION",
         "vantolohelper.exe", "REG_DWORD", "11001"),
        (r"HKCU\Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION", "other.exe",
         "REG_DWORD", "11001"),
        (r"HKLM\SOFTWARE\Policies\Vantolo\Vantolo", "EnterpriseSettings", "REG_SZ", "the machine's policy"),
        (r"HKCU\Software\Policies\Vantolo\Vantolo", "EnterpriseSettings", "REG_SZ", "the user's policy"),
    ]
    # Values the prefix has of its own, which must be as they were too.
    WATCHED = [
        (r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders", "Local AppData"),
        (r"HKLM\Software\Microsoft\Internet Explorer", "svcVersion"),
        (r"HKLM\Software\Classes\CLSID\{8856F961-340A-11D0-A96B-00C04FD705A2}\InprocServer32", ""),
        (r"HKCU\Software\Wine\WineDbg", "ShowCrashDialog"),
    ]

    def local_appdata(self, prefix):
        code, output = prefix.wine("cmd", "/c", "echo %LOCALAPPDATA%")
        local = output.replace("\r", "").strip().splitlines()[-1]
        check(re.match(r"^[A-Za-z]:\\", local), f"no LOCALAPPDATA: {output}")
        return local, prefix.drive_c / local[3:].replace("\\", "/")

    def plant_user_state(self, prefix, state):
        local, folder = self.local_appdata(prefix)
        install = folder / "Vantolo"
        exe = install / self.PLANTED_VERSION / "vantolohelper.exe"
        exe.parent.mkdir(parents=True, exist_ok=True)
        with zipfile.ZipFile(self.kit(prefix.width)) as archive:
            exe.write_bytes(archive.read(f"vantolohelper-tests-{self.version}-{prefix.width}/vantolohelper.exe"))
        manifest_path = f"{local}\\Vantolo\\vantolo_nm_manifest.json"
        exe_path = f"{local}\\Vantolo\\{self.PLANTED_VERSION}\\vantolohelper.exe"
        (install / "vantolo_nm_manifest.json").write_text(
            '{"name":"com.vantolo.helper.peruser","description":"planted","path":"' + exe_path.replace("\\", "\\\\") +
            '","type":"stdio","allowed_origins":["chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"]}')
        (install / "mine.txt").write_text("the user's own")
        commands = []
        for key, name, kind, data in self.PLANTED:
            which = "/ve" if name == "" else f'/v "{name}"'
            commands.append(f'reg add "{key}" {which} /t {kind} /d "{manifest_path if data is None else data}" /f')
        output = self.script(prefix, commands)
        check(output.count("successfully") == len(commands), f"planting the user's values failed: {output}")
        state["install"] = install
        state["planted"] = self.snapshot(prefix, install)
        planted = state["planted"]
        for key, name, kind, data in self.PLANTED:
            check(planted[(key, name)] is not None, f"{key} {name} was not planted: {planted}")

    @staticmethod
    def script(prefix, lines):
        """The output of a batch file of these lines, run by the prefix's cmd.exe
        (a command line would lose the quotes on the way)."""
        (prefix.drive_c / "layer-script.cmd").write_text("@echo off\r\n" + "\r\n".join(lines) + "\r\n")
        code, output = prefix.wine("cmd", "/c", "C:\\layer-script.cmd")
        return output.replace("\r", "")

    def snapshot(self, prefix, install):
        """Every planted and watched value ("TYPE DATA", or None when absent) and
        every file of the user's installation with its bytes."""
        values = [(key, name) for key, name, _, _ in self.PLANTED] + self.WATCHED
        commands = []
        for key, name in values:
            which = "/ve" if name == "" else f'/v "{name}"'
            commands += [f'reg query "{key}" {which}', "echo @@"]
        output = self.script(prefix, commands)
        chunks = output.split("@@")
        check(len(chunks) == len(values) + 1, f"reading the values failed: {output[-2000:]}")
        found = {}
        for (key, name), chunk in zip(values, chunks):
            match = re.search(r"^\s+(?:\S.*?)?\s+(REG_[A-Z_]+)\s*(.*)$", chunk, re.M)
            found[(key, name)] = f"{match.group(1)} {match.group(2).strip()}" if match else None
        files = {}
        if install.exists():
            for path in sorted(install.rglob("*")):
                files[str(path.relative_to(install))] = path.read_bytes() if path.is_file() else "folder"
        found["files"] = files
        return found

    def differences(self, prefix, state):
        now = self.snapshot(prefix, state["install"])
        planted = state["planted"]
        changed = [f"{item[0]} {item[1] or '(default)'}: {planted[item]!r} -> {now[item]!r}"
                   for item in planted if item != "files" and now[item] != planted[item]]
        if now["files"] != planted["files"]:
            changed.append(f"the installation's files: {sorted(planted['files'])} -> {sorted(now['files'])}")
        return changed

    def run_kit(self, prefix, state):
        self.plant_user_state(prefix, state)
        name = f"vantolohelper-tests-{self.version}-{prefix.width}"
        with zipfile.ZipFile(self.kit(prefix.width)) as archive:
            archive.extractall(prefix.drive_c / "kit")
        folder = prefix.drive_c / "kit" / name
        state["folder"] = folder
        env = {}
        if prefix.width == "x86":
            env["KIT_E2E_FILTER"] = win32_e2e_filter()
        started = time.monotonic()
        code, output = prefix.wine("cmd", "/c", f"C:\\kit\\{name}\\run-tests.cmd", env=env, timeout=3600)
        seconds = time.monotonic() - started
        output = output.replace("\r", "")
        (RESULTS / f"windows-kit-{prefix.width}.log").write_text(output)
        lines = [line for line in output.splitlines() if line.strip()]
        self.figures.append(f"{prefix.width}: run-tests.cmd {seconds:.0f} s; its lines: " +
                            "; ".join(line for line in lines if line.split(":")[0] in PROGRAMS))
        check(lines and re.fullmatch(r"\d+ passed, \d+ failed", lines[-1]),
              f"run-tests.cmd did not end with the verdict (exit {code}):\n{output[-3000:]}")
        reports = {}
        for program in PROGRAMS:
            report = folder / "results" / f"{program}.xml"
            if report.is_file():
                reports[program] = outcomes(report)
        state["reports"] = reports
        passed = sum(1 for cases in reports.values() for outcome, _ in cases.values() if outcome == "passed")
        failed = [f"{program}: {name}: {message[:300]}" for program, cases in reports.items()
                  for name, (outcome, message) in cases.items() if outcome == "failed"]
        check(lines[-1] == f"{passed} passed, 0 failed" and code == 0 and not failed and len(reports) == len(PROGRAMS),
              f"run-tests.cmd: {lines[-1]!r}, exit {code}; the reports hold {passed} passed; "
              f"reports of {sorted(reports)}; failed:\n" + "\n".join(failed))
        self.figures.append(f"{prefix.width}: {lines[-1]}")

    def linux_passed(self, prefix, program):
        """The cases the Linux-driven run of this width passes: its report from
        this scripts/test run, or else the program's own list of cases."""
        report = RESULTS / LINUX_REPORTS[prefix.width][program]
        if report.is_file():
            return {name for name, (outcome, _) in outcomes(report).items() if outcome == "passed"}, report.name, True
        tree = TOP / "build" / TREES[prefix.width]
        if program == "e2e":
            command = [str(TOP / "build/native/e2e_tests"), "--gtest_list_tests"]
            if prefix.width == "x86":
                command.append(f"--gtest_filter={win32_e2e_filter()}")
            code, output = run(command)
        else:
            exe = "windows_tests.exe" if program == "windows" else "scripted_tests.exe"
            code, output = prefix.wine(str(tree / exe), "--gtest_list_tests")
        check(code == 0, f"listing the cases of {program} failed: {output[-1000:]}")
        return listed_cases(output), "its list of cases", False

    def compare(self, prefix, state, program):
        kit = state["reports"].get(program)
        check(kit is not None, f"the kit left no report for {program}")
        expected, source, reported = self.linux_passed(prefix, program)
        skipped = {name: message for name, (outcome, message) in kit.items() if outcome == "skipped"}
        # A case may skip itself on both sides (its own reason, in the Linux
        # report too); only the kit's own skips need a Wine-only reason. A list
        # of cases cannot tell the two apart.
        unexplained = {name: message for name, message in skipped.items()
                       if not message.startswith(SKIP_REASONS) and (name in expected or not reported)}
        check(not reported or not unexplained, f"skipped without a Wine-only reason: {unexplained}")
        passed = {name for name, (outcome, _) in kit.items() if outcome == "passed"}
        missing = sorted(expected - set(skipped) - passed)
        extra = sorted(passed - expected)
        self.figures.append(f"{prefix.width} {program}: kit {len(passed)} passed, {len(skipped)} skipped; "
                            f"Linux ({source}) {len(expected)}")
        check(not missing and not extra,
              f"against {source}: not passed in the kit {missing[:20]}, passed only in the kit {extra[:20]}")

    def check_user_state(self, prefix, state):
        folder = state.get("folder")
        check(folder is not None and "planted" in state, "the run did not start")
        changed = self.differences(prefix, state)
        check(not changed, "the run left the user's state changed:\n" + "\n".join(changed))
        check(not self.marker(prefix, folder).exists(), "the saved state was left marked")

    def marker(self, prefix, folder):
        """The marker of a saved state, where the kit's kit_state.exe keeps it."""
        code, output = prefix.wine(str(folder / "kit_state.exe"), "where")
        where = output.replace("\r", "").strip().splitlines()[-1].removeprefix("kit_state: ")
        check(re.match(r"^[A-Za-z]:\\", where), f"kit_state where: {output}")
        return prefix.drive_c / where[3:].replace("\\", "/") / "saved"

    def unpack(self, prefix, where):
        name = f"vantolohelper-tests-{self.version}-{prefix.width}"
        with zipfile.ZipFile(self.kit(prefix.width)) as archive:
            archive.extractall(prefix.drive_c / where)
        return prefix.drive_c / where / name

    def windows_processes(self, prefix, program):
        """Process ids of a Windows program running in this prefix."""
        own = b"\0WINEPREFIX=" + prefix.env["WINEPREFIX"].encode() + b"\0"
        found = []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                if program.encode() in (entry / "cmdline").read_bytes() and \
                        own in b"\0" + (entry / "environ").read_bytes() + b"\0":
                    found.append(int(entry.name))
            except OSError:
                continue
        return found

    # The points a run is stopped at, each as a user or Windows would stop it:
    # (what, kit folder, arguments, environment, how it is stopped, whether
    # the stop leaves the user's state changed).
    FILTERS = {
        "KIT_WINDOWS_FILTER": "SelfUpdaterTest.FirstStartCopiesRegistersAndRecordsThisBuild:"
                              "EnterpriseSettingsTest.MachineValueWinsOverUserValue:"
                              "ZoomSettingsTest.BrowserVersionDecidesOncePerProcess",
        "KIT_E2E_FILTER": "ConfigCommandsTest.CompatModeStoresTheNumberAsADword:"
                          "InstallTest.FirstStartInstallsAndRegistersTheHost",
        "KIT_SCRIPTED_FILTER": "HostZoomTest.TheStoredZoomIsAppliedAtTheFirstTopLevelCompletionOnly",
    }
    STOPS = [
        ("the save cut short after 5 of its 12 entries", "A", [], {"KIT_STATE_STOP_AFTER": "save:5"}, None, False),
        ("windows_tests.exe killed while installing (a crashed test program)", "A", [], FILTERS,
         ("kill", "windows_tests.exe", "work/vantolo-install-tests"), False),
        ("the window closed during e2e_tests.exe", "A", [], FILTERS,
         ("close", "e2e_tests.exe", "work/LocalAppData/Vantolo"), True),
        ("the next start's restore cut short after 4 entries (run-tests.cmd --restore, another folder)", "B",
         ["--restore"], {"KIT_STATE_STOP_AFTER": "restore:4"}, None, True),
        ("run-tests.cmd --restore from another folder", "B", ["--restore"], {}, None, False),
        ("the window closed during scripted_tests.exe (another folder)", "B", [], FILTERS,
         ("close", "scripted_tests.exe", None), True),
        ("a whole run from the first folder", "A", [], FILTERS, None, False),
        ("the closing restore cut short after 6 entries", "A", [], dict(FILTERS, KIT_STATE_STOP_AFTER="restore:6"),
         None, True),
        ("run-tests.cmd --restore from another folder", "B", ["--restore"], {}, None, False),
    ]

    def interruptions(self, prefix, state):
        folders = {"A": state["folder"], "B": self.unpack(prefix, "kit-b")}
        marker = self.marker(prefix, folders["A"])
        check(not marker.exists() and not self.differences(prefix, state), "not starting from the planted state")
        table, problems = [], []
        for what, kit, arguments, env, stop, leaves_changes in self.STOPS:
            folder = folders[kit]
            started = time.monotonic()
            command = [prefix.env["WINE"], "cmd", "/c", f"C:\\{folder.parent.name}\\{folder.name}\\run-tests.cmd",
                       *arguments]
            with tempfile.TemporaryFile() as log:
                process = subprocess.Popen(command, env=dict(prefix.env, **env), stdin=subprocess.DEVNULL, stdout=log,
                                           stderr=subprocess.STDOUT)
                if stop:
                    how, program, sign = stop
                    deadline = time.monotonic() + 300
                    while time.monotonic() < deadline and process.poll() is None and not (
                            self.windows_processes(prefix, program) and (sign is None or (folder / sign).exists())):
                        time.sleep(0.2)
                    if how == "kill":
                        for pid in self.windows_processes(prefix, program):
                            os.kill(pid, 9)
                    else:
                        run([prefix.env["WINESERVER"], "-k"], env=prefix.env)
                process.wait(timeout=600)
                log.seek(0)
                output = log.read().decode("utf-8", "replace").replace("\r", "")
            seconds = time.monotonic() - started
            changed = self.differences(prefix, state)
            marked = marker.exists()
            lines = [line for line in output.splitlines() if line.strip()]
            verdict = lines[-1] if lines and re.fullmatch(r"\d+ passed, \d+ failed", lines[-1]) else "no verdict"
            put_back = len([line for line in lines if line.startswith("kit_state: put back")])
            table.append(f"{what}: {seconds:.0f} s, exit {process.returncode}, {verdict}; "
                         f"{put_back} entries put back by its restores; left {len(changed)} planted values changed"
                         f"{' (' + '; '.join(c.split(':')[0] for c in changed) + ')' if changed else ''}, "
                         f"saved state {'marked' if marked else 'gone'}")
            whole = "whole run" in what
            if bool(changed) != leaves_changes or marked != leaves_changes or (whole and not verdict.endswith(" 0 failed")):
                problems.append(f"{what}: expected {'a changed, marked' if leaves_changes else 'the planted'} state; "
                                f"changed {changed}, marked {marked}; its output:\n{output[-2500:]}")
        self.figures.append(f"{prefix.width} interruptions:\n    " + "\n    ".join(table))
        check(not problems, "\n".join(problems))

    def sandbox(self, prefix, state):
        """The Windows Sandbox configuration: its folders and command exist in
        the kit, and the command it runs at logon, run here with the results
        folder it maps, leaves the run's output, exit code and reports there."""
        folder = state["folder"]
        config = ElementTree.parse(folder / "vantolohelper-tests.wsb").getroot()
        hosts = [element.text for element in config.iter("HostFolder")]
        check(hosts == [f"C:\\{folder.name}", f"C:\\{folder.name}\\sandbox-results"], f"host folders {hosts}")
        check((folder / "sandbox-results").is_dir(), "the kit lacks its sandbox-results folder")
        command = config.find("LogonCommand/Command").text
        check(command == r"cmd.exe /c C:\kit\sandbox-run.cmd C:\kit-results", f"logon command {command}")
        code, output = prefix.wine("cmd", "/c", f"C:\\kit\\{folder.name}\\sandbox.cmd", "--write-only")
        here = folder / "sandbox-here.wsb"
        check(here.is_file(), f"sandbox.cmd wrote no sandbox-here.wsb: {output}")
        hosts = [element.text for element in ElementTree.parse(here).getroot().iter("HostFolder")]
        check(hosts == [f"C:\\kit\\{folder.name}", f"C:\\kit\\{folder.name}\\sandbox-results"],
              f"sandbox-here.wsb maps {hosts}")
        results = prefix.drive_c / "kit-results"
        results.mkdir(exist_ok=True)
        started = time.monotonic()
        code, output = prefix.wine("cmd", "/c", f"C:\\kit\\{folder.name}\\sandbox-run.cmd", "C:\\kit-results",
                                   env=self.FILTERS)
        log = (results / "run-tests.log").read_text().replace("\r", "") if (results / "run-tests.log").exists() else ""
        lines = [line for line in log.splitlines() if line.strip()]
        check(lines and re.fullmatch(r"\d+ passed, 0 failed", lines[-1]), f"sandbox-run.cmd: {output}\n{log[-2000:]}")
        check((results / "exit-code.txt").read_text().strip() == "0" and (results / "done.txt").exists() and
              all((results / "results" / f"{program}.xml").is_file() for program in PROGRAMS),
              f"the results folder holds {sorted(p.name for p in results.rglob('*'))}")
        check(not self.differences(prefix, state), "the sandbox's run changed the planted state")
        self.figures.append(f"{prefix.width}: sandbox-run.cmd {time.monotonic() - started:.0f} s, {lines[-1]}")

    def run(self):
        if self.case("KitsBuild", self.build_kits):
            for width in self.widths:
                self.width_cases(width)
        print("figures:\n  " + "\n  ".join(self.figures))


if __name__ == "__main__":
    sys.exit(layer_main(Layer, "WindowsKit"))
