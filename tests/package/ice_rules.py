#!/usr/bin/env python3
"""Windows Installer's validation rules (the ICEs of its SDK) that matter for
a per-user package, applied to an MSI's tables as `msiinfo export` writes
them. Wine's msiexec installs packages that break these rules; Windows
Installer fails them at install, upgrade or uninstall time. Each rule's
conditions follow its page in Microsoft's ICE reference.
  ice_rules.py FILE.msi|FOLDER...   (a FOLDER holds TABLE.idt exports)
Prints every finding and exits 1 when there is one."""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# Folders whose place does not vary with ALLUSERS: always the user's (ICE91).
PER_USER_ONLY = {"AppDataFolder", "FavoritesFolder", "NetHoodFolder", "PersonalFolder", "PrintHoodFolder",
                 "RecentFolder", "SendToFolder", "MyPicturesFolder", "LocalAppDataFolder"}
# Folders in the profile of the installing user, or of all users with ALLUSERS.
PER_USER_OR_MACHINE = {"DesktopFolder", "ProgramMenuFolder", "StartMenuFolder", "StartupFolder", "TemplateFolder",
                       "AdminToolsFolder"}
# System folders a per-user package must not name (ICE105).
MACHINE_FOLDERS = {"AdminToolsFolder", "CommonAppDataFolder", "FontsFolder", "System16Folder", "System64Folder",
                   "SystemFolder", "TempFolder", "WindowsFolder", "WindowsVolume"}

HKCU, HKLM, HKEY_USER_OR_MACHINE = 1, 2, -1
REGISTRY_KEY_PATH = 0x4          # Component.Attributes
IN_SCRIPT, NO_IMPERSONATE = 0x400, 0x800    # CustomAction.Type


class Table:
    """One exported table: column names, types (s72, I2, ...), key columns, rows as dicts."""

    def __init__(self, text):
        lines = text.replace("\r", "").split("\n")
        self.columns = lines[0].split("\t")
        self.types = lines[1].split("\t")
        self.keys = lines[2].split("\t")[1:]
        self.rows = [dict(zip(self.columns, line.split("\t") + [""] * len(self.columns)))
                     for line in lines[3:] if line]


def load(source):
    """{table name: Table} of an MSI file or of a folder of TABLE.idt files."""
    source = Path(source)
    if source.is_dir():
        return {path.stem: Table(path.read_text()) for path in sorted(source.glob("*.idt"))}
    names = subprocess.run(["msiinfo", "tables", str(source)], check=True, capture_output=True,
                           text=True).stdout.split()
    tables = {}
    # msiinfo writes the streams of a table (Binary, Icon) beside the caller.
    with tempfile.TemporaryDirectory() as scratch:
        for name in names:
            if name.startswith("_"):
                continue
            text = subprocess.run(["msiinfo", "export", str(source.resolve()), name], check=True,
                                  capture_output=True, text=True, cwd=scratch).stdout
            tables[name] = Table(text)
    return tables


def rows(tables, name):
    return tables[name].rows if name in tables else []


def integer(text):
    return int(text) if text not in ("", None) else None


def folder_chain(tables, directory):
    """The directory and its parents up to the root."""
    parents = {row["Directory"]: row["Directory_Parent"] for row in rows(tables, "Directory")}
    chain = []
    while directory and directory not in chain:
        chain.append(directory)
        parent = parents.get(directory)
        directory = parent if parent != directory else None
    return chain


def place(tables, directory):
    """'user', 'either' or 'machine': whose profile a directory is in."""
    chain = set(folder_chain(tables, directory))
    if chain & PER_USER_ONLY:
        return "user"
    if chain & PER_USER_OR_MACHINE:
        return "either"
    return "machine"


def in_profile(tables, directory):
    return place(tables, directory) != "machine"


def registry_place(root):
    return {HKCU: "user", HKEY_USER_OR_MACHINE: "either"}.get(integer(root), "machine")


# --- ICE03: data types and foreign keys of the columns this package uses

SHORT_FORBIDDEN = set('\\/?|><:*"+,;=[] ')
LONG_FORBIDDEN = set('\\/?|><:*"')


def is_short_name(name, wildcards=False):
    allowed = (lambda c: c not in SHORT_FORBIDDEN) if not wildcards else (lambda c: c not in SHORT_FORBIDDEN or c in "?*")
    if not name or not all(allowed(c) for c in name):
        return False
    stem, dot, extension = name.partition(".")
    return 1 <= len(stem) <= 8 and "." not in extension and len(extension) <= 3 and (not dot or extension)


def is_filename(value, wildcards=False):
    """The Filename type: a short name, or short|long."""
    short, bar, long = value.partition("|")
    if not is_short_name(short, wildcards):
        return False
    return not bar or (long != "" and not any(c in LONG_FORBIDDEN for c in long if not (wildcards and c in "?*")))


def is_default_dir(value):
    """The DefaultDir type: target[:source], each "." or a Filename."""
    parts = value.split(":")
    return len(parts) <= 2 and all(part == "." or is_filename(part) for part in parts)


IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_.]*$")
GUID = re.compile(r"^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$")
VERSION = re.compile(r"^\d{1,5}(\.\d{1,5}){0,3}$")

TYPED_COLUMNS = [  # table, column, check, name of the type
    ("File", "FileName", is_filename, "Filename"),
    ("Signature", "FileName", is_filename, "Filename"),
    ("RemoveFile", "FileName", lambda v: is_filename(v, wildcards=True), "WildCardFilename"),
    ("Component", "ComponentId", GUID.match, "GUID"),
    ("Upgrade", "UpgradeCode", GUID.match, "GUID"),
    ("Upgrade", "VersionMin", VERSION.match, "Version"),
    ("Upgrade", "VersionMax", VERSION.match, "Version"),
    ("Signature", "MinVersion", VERSION.match, "Version"),
    ("Upgrade", "ActionProperty", lambda v: IDENTIFIER.match(v) and v == v.upper(), "UpperCase Identifier"),
] + [(table, column, IDENTIFIER.match, "Identifier") for table, column in (
    ("Component", "Component"), ("Directory", "Directory"), ("File", "File"), ("CustomAction", "Action"),
    ("Registry", "Registry"), ("RemoveFile", "FileKey"), ("Feature", "Feature"), ("Binary", "Name"),
    ("Signature", "Signature"), ("AppSearch", "Property"), ("InstallExecuteSequence", "Action"))]

LOCATORS = ("Signature", "RegLocator", "IniLocator", "DrLocator", "CompLocator")
FOREIGN_KEYS = [  # table, column, the tables one of which must hold the value as a key
    ("Component", "Directory_", ("Directory",)),
    ("Directory", "Directory_Parent", ("Directory",)),
    ("File", "Component_", ("Component",)),
    ("Registry", "Component_", ("Component",)),
    ("RemoveFile", "Component_", ("Component",)),
    ("CreateFolder", "Directory_", ("Directory",)),
    ("CreateFolder", "Component_", ("Component",)),
    ("FeatureComponents", "Feature_", ("Feature",)),
    ("FeatureComponents", "Component_", ("Component",)),
    ("AppSearch", "Signature_", LOCATORS),
    ("DrLocator", "Parent", LOCATORS),
]


def key_values(tables, name):
    table = tables.get(name)
    return {row[table.keys[0]] for row in table.rows} if table and table.keys else set()


def ice03(tables):
    found = []
    for name, table in tables.items():
        seen = set()
        for row in table.rows:
            key = tuple(row[k] for k in table.keys)
            if key in seen:
                found.append(f"ICE03: duplicate primary key {key} in {name}")
            seen.add(key)
            for column, kind in zip(table.columns, table.types):
                if kind[:1] in "sli" and row[column] == "":
                    found.append(f"ICE03: {name}.{column} is not nullable, empty in row {key}")
    for name, column, check, kind in TYPED_COLUMNS:
        for row in rows(tables, name):
            value = row.get(column, "")
            if value and not check(value):
                found.append(f"ICE03: {name}.{column} {value!r} is not a valid {kind}")
    for row in rows(tables, "Directory"):
        if row["Directory_Parent"] not in ("", row["Directory"]) and not is_default_dir(row["DefaultDir"]):
            found.append(f"ICE03: Directory.DefaultDir {row['DefaultDir']!r} of {row['Directory']} is not a valid "
                         "DefaultDir (a short name, or short|long)")
    for name, column, targets in FOREIGN_KEYS:
        valid = set().union(*(key_values(tables, t) for t in targets))
        for row in rows(tables, name):
            value = row.get(column, "")
            if value and value != row.get(tables[name].keys[0]) and value not in valid:
                found.append(f"ICE03: {name}.{column} {value!r} is not a key of {'/'.join(targets)}")
    binaries, files = key_values(tables, "Binary"), key_values(tables, "File")
    for row in rows(tables, "CustomAction"):
        source_kind = integer(row["Type"]) & 0x3F
        if source_kind in (1, 2, 5, 6) and row["Source"] not in binaries:
            found.append(f"ICE03: CustomAction {row['Action']}'s source {row['Source']!r} is not in the Binary table")
        if source_kind in (17, 18, 21, 22) and row["Source"] not in files:
            found.append(f"ICE03: CustomAction {row['Action']}'s source {row['Source']!r} is not in the File table")
    return found


# --- ICE38: a component in the user's profile has an HKCU registry key path of its own

def ice38(tables):
    found = []
    registry = {row["Registry"]: row for row in rows(tables, "Registry")}
    for component in rows(tables, "Component"):
        name = component["Component"]
        if not in_profile(tables, component["Directory_"]):
            continue
        if not integer(component["Attributes"]) & REGISTRY_KEY_PATH:
            found.append(f"ICE38: component {name} installs to the user profile: its KeyPath must be a registry key "
                         "under HKCU, not a file")
        elif not component["KeyPath"]:
            found.append(f"ICE38: component {name} installs to the user profile: its KeyPath is null")
        elif component["KeyPath"] not in registry:
            found.append(f"ICE38: the KeyPath registry entry of component {name} does not exist")
        elif integer(registry[component["KeyPath"]]["Root"]) not in (HKCU, HKEY_USER_OR_MACHINE):
            found.append(f"ICE38: the KeyPath registry key of component {name} must fall under HKCU")
        elif registry[component["KeyPath"]]["Component_"] != name:
            found.append(f"ICE38: the KeyPath registry entry of component {name} belongs to another component")
    return found


# --- ICE57: no component mixes per-user and per-machine data

def ice57(tables):
    found = []
    registry = {row["Registry"]: row for row in rows(tables, "Registry")}
    files = {row["File"]: row for row in rows(tables, "File")}
    directory_of = {row["Component"]: row["Directory_"] for row in rows(tables, "Component")}
    for component in rows(tables, "Component"):
        name = component["Component"]
        places = [place(tables, component["Directory_"]) for f in files.values() if f["Component_"] == name]
        places += [registry_place(r["Root"]) for r in registry.values() if r["Component_"] == name]
        key = component["KeyPath"]
        if integer(component["Attributes"]) & REGISTRY_KEY_PATH and key in registry:
            key_place = registry_place(registry[key]["Root"])
        else:
            key_place = place(tables, directory_of[name])
        if "user" in places and "machine" in places:
            found.append(f"ICE57: component {name} has both per-user and per-machine data")
        elif "either" in places and key_place == "machine" and "user" not in places:
            found.append(f"ICE57: component {name} has a registry entry that can be per-user or per-machine and a "
                         "per-machine KeyPath")
        elif "user" in places and key_place == "either":
            found.append(f"ICE57: component {name} has per-user data and a KeyPath that can be either")
    return found


# --- sequences

def sequence(tables, name):
    return {row["Action"]: integer(row["Sequence"]) for row in rows(tables, name)
            if integer(row["Sequence"]) is not None and integer(row["Sequence"]) > 0}


SCRIPT_FREE = {"InstallValidate", "FindRelatedProducts", "MigrateFeatureStates", "AppSearch", "LaunchConditions",
               "CostInitialize", "FileCost", "CostFinalize"}


# --- ICE63: RemoveExistingProducts where an upgrade works

def ice63(tables):
    actions = sequence(tables, "InstallExecuteSequence")
    if "RemoveExistingProducts" not in actions:
        return []
    at = actions["RemoveExistingProducts"]
    order = sorted(actions, key=actions.get)
    before = [a for a in order if actions[a] < at]

    def nothing_scripted_since(anchor):
        between = [a for a in before if actions[a] > actions[anchor]]
        return [a for a in between if a not in SCRIPT_FREE]

    if "InstallFinalize" in actions and at > actions["InstallFinalize"]:
        return []
    for anchor in ("InstallExecuteAgain", "InstallExecute"):
        if anchor in actions and actions[anchor] < at and not nothing_scripted_since(anchor):
            return []
    if "InstallInitialize" in actions and at > actions["InstallInitialize"]:
        extra = nothing_scripted_since("InstallInitialize")
        return [f"ICE63: {', '.join(extra)} between InstallInitialize and RemoveExistingProducts ({at})"] if extra else []
    if "InstallValidate" in actions and actions["InstallValidate"] < at:
        return []
    return [f"ICE63: RemoveExistingProducts ({at}) is before InstallValidate"]


# --- ICE64: every new folder in the user's profile is removed

def ice64(tables):
    removed = {row["DirProperty"] for row in rows(tables, "RemoveFile") if row["FileName"] == ""}
    found = []
    for row in rows(tables, "Directory"):
        directory = row["Directory"]
        standard = directory in PER_USER_ONLY | PER_USER_OR_MACHINE
        if not standard and in_profile(tables, directory) and directory not in removed:
            found.append(f"ICE64: the directory {directory} is in the user profile but is not listed in the "
                         "RemoveFile table")
    return found


# --- ICE77: deferred (in-script) actions between InstallInitialize and InstallFinalize

def ice77(tables):
    in_script = {row["Action"] for row in rows(tables, "CustomAction") if integer(row["Type"]) & IN_SCRIPT}
    found = []
    for name in ("InstallExecuteSequence", "AdminExecuteSequence"):
        if name not in tables:
            continue
        actions = sequence(tables, name)
        start, end = actions.get("InstallInitialize"), actions.get("InstallFinalize")
        for bound, value in (("InstallInitialize", start), ("InstallFinalize", end)):
            if value is None and (in_script & set(actions) or name == "InstallExecuteSequence"):
                found.append(f"ICE77: {bound} is missing from {name}")
        for action in sorted(in_script & set(actions)):
            if start is not None and end is not None and not start < actions[action] < end:
                found.append(f"ICE77: {action} ({actions[action]}) is an in-script custom action: it must be "
                             f"sequenced between InstallInitialize ({start}) and InstallFinalize ({end}) in {name}")
    return found


# --- ICE91: files in folders that stay per-user even in a per-machine installation

def refuses_per_machine(tables):
    return any("ALLUSERS" in row["Condition"] for row in rows(tables, "LaunchCondition"))


def ice91(tables):
    """A warning the reference calls harmless when the package is only ever
    installed per user: here a finding unless a launch condition refuses
    ALLUSERS, which makes the package per user only."""
    if refuses_per_machine(tables):
        return []
    directory_of = {row["Component"]: row["Directory_"] for row in rows(tables, "Component")}
    return [f"ICE91: the file {row['File']} goes to a per-user folder that does not vary with ALLUSERS, and no "
            "launch condition refuses a per-machine installation"
            for row in rows(tables, "File") if place(tables, directory_of.get(row["Component_"], "")) == "user"]


# --- ICE105: what a per-user package must not hold

def ice105(tables):
    found = []
    for row in rows(tables, "CustomAction"):
        kind = integer(row["Type"])
        if kind & IN_SCRIPT and kind & NO_IMPERSONATE:
            found.append(f"ICE105: custom action {row['Action']} runs elevated (no impersonation)")
    for row in rows(tables, "Directory"):
        if row["Directory"] in MACHINE_FOLDERS:
            found.append(f"ICE105: the Directory table names the system folder {row['Directory']}")
    for name in ("ServiceInstall", "ODBCDataSource"):
        if rows(tables, name):
            found.append(f"ICE105: the {name} table is not empty")
    for row in rows(tables, "Registry"):
        if integer(row["Root"]) == HKLM:
            found.append(f"ICE105: registry entry {row['Registry']} writes under HKEY_LOCAL_MACHINE")
    for row in rows(tables, "MsiAssembly"):
        if not row.get("File_Application"):
            found.append(f"ICE105: the assembly of component {row['Component_']} goes to the global assembly cache")
    return found


RULES = (ice03, ice38, ice57, ice63, ice64, ice77, ice91, ice105)


def check(tables):
    """Every finding of every rule, each starting with its rule's name."""
    return [finding for rule in RULES for finding in rule(tables)]


def main():
    failed = False
    for source in sys.argv[1:]:
        findings = check(load(source))
        for finding in findings:
            print(f"{source}: {finding}")
        failed = failed or bool(findings)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
