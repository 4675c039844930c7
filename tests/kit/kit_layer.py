#!/usr/bin/env python3
"""The test kits of scripts/package --tests, proven under Wine before anyone
takes them to Windows: each kit is unpacked into a fresh Wine prefix of its
width and its run-tests.cmd run by Wine's cmd.exe. It must end with
"N passed, 0 failed", every program's passed cases must be those the
Linux-driven run of the same width passes (minus the cases the kit skips as
Wine-only, each with its reason), and the user state the run saves must be
back as it was.
  kit_layer.py --xml FILE [--widths x64,x86]
Run by tests/layers/windows-kit, which provides the display."""
import os
import re
import shutil
import sys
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
        finally:
            prefix.close()
            self.figures.append(f"{width}: all of its cases {time.monotonic() - started:.0f} s")

    # What a user had before the run, which the kit must leave as it was.
    USER_VALUES = [
        (r"HKCU\Software\Vantolo", "ZoomFactor", "REG_DWORD", "0x7b"),
        (r"HKCU\Software\Google\Chrome\NativeMessagingHosts\com.vantolo.helper.peruser", "", "REG_SZ",
         r"C:\users\kept\vantolo_nm_manifest.json"),
        (r"HKCU\Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION", "other.exe",
         "REG_DWORD", "0x2af9"),
    ]

    def plant_user_state(self, prefix):
        for key, name, kind, data in self.USER_VALUES:
            which = ["/ve"] if name == "" else ["/v", name]
            code, output = prefix.reg("add", key, *which, "/t", kind, "/d", str(int(data, 16)) if kind == "REG_DWORD" else data, "/f")
            check(code == 0, f"reg add {key} failed: {output}")
        code, output = prefix.wine("cmd", "/c", "echo %LOCALAPPDATA%")
        local = output.replace("\r", "").strip().splitlines()[-1]
        check(re.match(r"^[A-Za-z]:\\", local), f"no LOCALAPPDATA: {output}")
        mine = prefix.drive_c / local[3:].replace("\\", "/") / "Vantolo" / "mine.txt"
        mine.parent.mkdir(parents=True, exist_ok=True)
        mine.write_text("the user's own")
        return mine

    def run_kit(self, prefix, state):
        state["mine"] = self.plant_user_state(prefix)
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
        check(folder is not None and not (folder / "saved-state").exists(), "the saved state was not put back")
        for key, name, kind, data in self.USER_VALUES:
            which = ["/ve"] if name == "" else ["/v", name]
            code, output = prefix.reg("query", key, *which)
            check(code == 0 and kind in output and data.lower() in output.lower(),
                  f"{key} {name or '(default)'} is no longer {kind} {data}: {output}")
        code, output = prefix.reg("query", r"HKCU\Software\Vantolo", "/v", "CurrentVersion")
        check(code != 0, f"the tests' CurrentVersion stayed: {output}")
        mine = state.get("mine")
        check(mine is not None and mine.read_text() == "the user's own", "the user's file in the install folder changed")
        check([p.name for p in mine.parent.iterdir()] == ["mine.txt"],
              f"the tests wrote into the user's install folder: {sorted(p.name for p in mine.parent.iterdir())}")

    def run(self):
        if self.case("KitsBuild", self.build_kits):
            for width in self.widths:
                self.width_cases(width)
        print("figures:\n  " + "\n  ".join(self.figures))


if __name__ == "__main__":
    sys.exit(layer_main(Layer, "WindowsKit"))
