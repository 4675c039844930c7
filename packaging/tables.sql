-- The rows of the package that wixl cannot write, applied by scripts/package
-- with msibuild after wixl: one statement per line; lines starting with "--"
-- and empty lines are skipped. Placeholders: @VERSION@ (the host's four
-- numbers), @PRODUCT_VERSION@ (the package's three), @NEWER_FILE_VERSION@
-- (the lowest file version above this build's exe), @UPGRADE_CODE@.
-- tests/package/ice_rules.py checks the result against Windows Installer's
-- validation rules.

-- Short names beside the long ones: a volume or a SHORTFILENAMES
-- installation without long names still gets valid names.
UPDATE `Directory` SET `DefaultDir` = 'VERSION|@VERSION@' WHERE `Directory` = 'VersionFolder'
UPDATE `File` SET `FileName` = 'VANTOLO.EXE|vantolohelper.exe' WHERE `File` = 'HelperExe'

-- A newer exe already in a version folder: the extension's "UPGRADE" put it
-- there (and its first start removed the package's own folder). Found by its
-- file version.
CREATE TABLE `DrLocator` (`Signature_` CHAR(72) NOT NULL, `Parent` CHAR(72), `Path` CHAR(255), `Depth` SHORT PRIMARY KEY `Signature_`, `Parent`, `Path`)
INSERT INTO `Signature` (`Signature`, `FileName`, `MinVersion`) VALUES ('NewerHelper', 'VANTOLO.EXE|vantolohelper.exe', '@NEWER_FILE_VERSION@')
INSERT INTO `DrLocator` (`Signature_`, `Path`, `Depth`) VALUES ('NewerHelper', '[LocalAppDataFolder]Vantolo', 1)
INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES ('NEWERHELPER', 'NewerHelper')
-- Then the Helper component is not installed, and a repair (its condition is
-- evaluated again: 68 = registry key path 4 + transitive 64) takes it out of
-- the product instead of putting the older exe back and registering it. An
-- uninstall removes it whatever is there (Windows Installer does not evaluate
-- the condition then; Wine's does).
UPDATE `Component` SET `Attributes` = 68, `Condition` = 'NOT NEWERHELPER OR REMOVE="ALL"' WHERE `Component` = 'Helper'
-- This build's own exe already in its version folder (the user had started
-- it, or a package of the same version put it there): see UnregisterHelper.
INSERT INTO `Signature` (`Signature`, `FileName`) VALUES ('OwnHelper', 'VANTOLO.EXE|vantolohelper.exe')
INSERT INTO `DrLocator` (`Signature_`, `Path`, `Depth`) VALUES ('OwnHelper', '[LocalAppDataFolder]Vantolo\@VERSION@', 0)
INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES ('OWNHELPERFOUND', 'OwnHelper')
INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('AppSearch', 50)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('AppSearch', 50)

-- Major upgrades. Every build has its own ProductCode; a package of the same
-- version (rebuilt, re-signed, or the other width) replaces the installed one
-- (513 = migrate features 1 + maximum inclusive 512), as an older version
-- does; a newer one installed stops the installation with the launch
-- condition's message (2 = only detect).
INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('@UPGRADE_CODE@', '@PRODUCT_VERSION@', 513, 'UPGRADEFOUND')
INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `Attributes`, `ActionProperty`) VALUES ('@UPGRADE_CODE@', '@PRODUCT_VERSION@', 2, 'NEWERPACKAGEFOUND')
INSERT INTO `Property` (`Property`, `Value`) VALUES ('SecureCustomProperties', 'NEWERPACKAGEFOUND;UPGRADEFOUND')
INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('FindRelatedProducts', 25)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('FindRelatedProducts', 25)
INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('MigrateFeatureStates', 1200)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('MigrateFeatureStates', 1200)
-- The older product goes entirely before anything of this one is written
-- (between InstallValidate 1400 and InstallInitialize 1500).
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveExistingProducts', 1410)

-- The host's own actions, all deferred, so between InstallInitialize 1500
-- and InstallFinalize 6600.
-- RemoveHelperState: the uninstall's removal of the host's state, before
-- RemoveFiles 3500; 1090 = exe from the Binary table 2 + exit code ignored 64
-- (a file held by a running host must not stop the uninstall) + deferred
-- 1024. Not when a major upgrade removes this product: the newer one
-- registers itself.
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('RemoveHelperState', 1090, 'HelperForRemoval', '--uninstall')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('RemoveHelperState', 'REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE', 3490)
-- RestoreHelperState: its rollback (1346 = 1090 + rollback 256), for an
-- uninstall that fails later: the package's exe started with no channel
-- installs and registers itself again, so the product that stays installed
-- has a working host (of the package's version: a newer one that "UPGRADE"
-- had added is gone with the removal).
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`) VALUES ('RestoreHelperState', 1346, 'HelperForRemoval')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('RestoreHelperState', 'REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE', 3480)
-- RegisterHelper: the host registers itself, after InstallFiles 4000, when
-- its component is being installed (not when a newer exe is there).
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('RegisterHelper', '$Helper = 3', 4020)
-- UnregisterHelper: RegisterHelper's rollback (1346 = 1090 + rollback 256),
-- so that a failed or cancelled first installation leaves no manifest,
-- Chrome key or "CurrentVersion" naming the exe that rollback removes (an
-- older host the user had is no help: the registration's start removed its
-- folder). Not when the user had this very version installed without a
-- package: rollback leaves that file and its registration as they were.
-- A package being replaced has been removed entirely by then.
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('UnregisterHelper', 1346, 'HelperForRemoval', '--uninstall')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('UnregisterHelper', '$Helper = 3 AND NOT Installed AND (NOT OWNHELPERFOUND OR UPGRADEFOUND)', 4010)
